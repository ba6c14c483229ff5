import { useEffect, useRef, useState } from 'preact/hooks';
import { retryDelayMs } from '../kiosk/retrySchedule';
import { RETRY_COUNTDOWN_TICK_MS } from '../kiosk/timing';

export interface LoadRetry {
  /** Whole seconds to the next automatic try; null while a try runs or when none is planned. */
  secondsLeft: number | null;
}

/**
 * While `active`, calls `retry` by itself with growing pauses (retryDelayMs),
 * the next pause planned once the previous try has ended. Becoming inactive
 * (the load succeeded, or something else shows) drops the plan, so the next
 * streak starts again from the shortest pause.
 */
export function useLoadRetry(active: boolean, slowest: boolean, retry: () => Promise<void>): LoadRetry {
  const latest = useRef({ slowest, retry });
  latest.current = { slowest, retry };
  const [nextAt, setNextAt] = useState<number | null>(null);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    if (!active) {
      setNextAt(null);
      return undefined;
    }
    let attempt = 0;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const plan = () => {
      const delay = retryDelayMs(attempt, latest.current.slowest, Math.random());
      setNow(Date.now());
      setNextAt(Date.now() + delay);
      timer = setTimeout(() => {
        setNextAt(null);
        void latest.current.retry().finally(() => {
          if (stopped) return;
          attempt += 1;
          plan();
        });
      }, delay);
    };
    plan();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [active]);

  useEffect(() => {
    if (nextAt === null) return undefined;
    const tick = setInterval(() => setNow(Date.now()), RETRY_COUNTDOWN_TICK_MS);
    return () => clearInterval(tick);
  }, [nextAt]);

  return { secondsLeft: nextAt === null ? null : Math.max(0, Math.ceil((nextAt - now) / 1000)) };
}
