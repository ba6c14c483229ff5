import { useEffect, useRef } from 'preact/hooks';
import { IDLE_TIMEOUT_MS } from '../kiosk/timing';

const ACTIVITY_EVENTS = ['mousemove', 'touchstart', 'click', 'keydown'] as const;

/**
 * While `active`, every input anywhere on the page calls `onActivity` and
 * restarts a countdown of `timeoutMs`; when it runs out `onIdle` is called once
 * (the next input starts it again). Inactive: no listening, no countdown.
 */
export function useIdleTimer(
  active: boolean,
  onActivity: () => void,
  onIdle: () => void,
  timeoutMs: number = IDLE_TIMEOUT_MS,
): void {
  const callbacks = useRef({ onActivity, onIdle });
  callbacks.current = { onActivity, onIdle };

  useEffect(() => {
    if (!active) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        callbacks.current.onIdle();
      }, timeoutMs);
    };
    const onEvent = () => {
      callbacks.current.onActivity();
      restart();
    };
    for (const name of ACTIVITY_EVENTS) {
      document.addEventListener(name, onEvent, { capture: true, passive: true });
    }
    restart();
    return () => {
      clearTimeout(timer);
      for (const name of ACTIVITY_EVENTS) {
        document.removeEventListener(name, onEvent, { capture: true });
      }
    };
  }, [active, timeoutMs]);
}
