import { useEffect, useState } from 'preact/hooks';
import { CLOCK_SLACK_MS } from '../kiosk/timing';

/**
 * "segunda-feira, 6 de maio": weekday and month in full, as `locale` writes
 * them (in lower case in Portuguese and Spanish, capitalised in English).
 */
export function formatDate(date: Date, locale = 'pt-BR'): string {
  return new Intl.DateTimeFormat(locale, { weekday: 'long', day: 'numeric', month: 'long' }).format(date);
}

/** "09:05": 24-hour clock, two digits each. */
export function formatTime(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** Milliseconds from `now` until just after the next turn of the minute. */
export function msUntilNextMinute(now: Date): number {
  return 60_000 - (now.getSeconds() * 1_000 + now.getMilliseconds()) + CLOCK_SLACK_MS;
}

/**
 * The current date and time while the caller is shown. It shows minutes, so it
 * wakes the page once a minute, just after the minute turns, rather than every
 * second; each wake reads the wall clock afresh, so a clock set forward or back
 * is caught up with at the next turn.
 */
export function useClock(locale = 'pt-BR'): { formattedDate: string; formattedTime: string } {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setTimeout(() => setNow(new Date()), msUntilNextMinute(now));
    return () => clearTimeout(timer);
  }, [now]);
  return { formattedDate: formatDate(now, locale), formattedTime: formatTime(now) };
}
