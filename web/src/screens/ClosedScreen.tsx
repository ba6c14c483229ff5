import { useEffect, useState } from 'preact/hooks';
import { UnavailableScreen } from './UnavailableScreen';

/** How long a touch outside the hours shows why no ticket can be taken. */
export const CLOSED_NOTICE_MS = 10_000;

/**
 * Outside the unit's hours: a black screen and nothing running behind it. A
 * touch shows the unavailable screen for 10 s, then the screen goes black again.
 */
export function ClosedScreen() {
  const [touchedAt, setTouchedAt] = useState<number | null>(null);
  useEffect(() => {
    if (touchedAt === null) return undefined;
    const timer = setTimeout(() => setTouchedAt(null), CLOSED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [touchedAt]);
  if (touchedAt !== null) {
    return (
      <div onPointerDown={() => setTouchedAt(Date.now())}>
        <UnavailableScreen />
      </div>
    );
  }
  return (
    <div
      className="closed-screen"
      data-testid="closed-screen"
      style={{ position: 'fixed', inset: 0, background: '#000', cursor: 'none' }}
      onPointerDown={() => setTouchedAt(Date.now())}
    />
  );
}
