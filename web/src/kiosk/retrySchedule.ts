import { RETRY_FIRST_MS, RETRY_JITTER, RETRY_LONGEST_MS } from './timing';

/**
 * The pause before automatic retry number `attempt` (0 for the first):
 * 5 s, 10 s, 20 s, … at most 2 minutes, or always the longest when `slowest`
 * (the server does not know the token). `random` in [0, 1) shortens it by up
 * to RETRY_JITTER.
 */
export function retryDelayMs(attempt: number, slowest: boolean, random: number): number {
  const base = slowest ? RETRY_LONGEST_MS : Math.min(RETRY_LONGEST_MS, RETRY_FIRST_MS * 2 ** Math.min(attempt, 30));
  return Math.round(base * (1 - RETRY_JITTER * random));
}
