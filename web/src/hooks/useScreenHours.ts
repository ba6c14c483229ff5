import { useEffect, useState } from 'preact/hooks';
import { isWithinHours, msUntilHoursChange, type ScreenHours } from '../kiosk/screenHours';
import { CLOCK_SLACK_MS } from '../kiosk/timing';

// A clock set forward or back (the time synchronised after a boot) is caught
// up with within this long.
const LONGEST_WAIT_MS = 15 * 60_000;

/**
 * Whether the kiosk rests now: outside the installation's screen hours. It
 * wakes the page only when the hours turn (or every 15 minutes at most).
 * Without hours it never rests.
 */
export function useScreenHours(hours: ScreenHours | undefined): boolean {
  const [resting, setResting] = useState(() => hours !== undefined && !isWithinHours(hours, new Date()));
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!hours) {
      setResting(false);
      return undefined;
    }
    const now = new Date();
    setResting(!isWithinHours(hours, now));
    const wait = Math.min(msUntilHoursChange(hours, now) + CLOCK_SLACK_MS, LONGEST_WAIT_MS);
    const timer = setTimeout(() => setTick((n) => n + 1), wait);
    return () => clearTimeout(timer);
  }, [hours, tick]);
  return resting;
}
