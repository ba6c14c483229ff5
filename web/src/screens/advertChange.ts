import { ATTRACT_DOT_MS, ATTRACT_FADE_MS, ATTRACT_FADE_STEPS } from '../kiosk/timing';

/**
 * A CSS cubic-bezier() timing function: how far a change has gone (0 to 1)
 * when the given share of its time (0 to 1) has passed.
 */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): (x: number) => number {
  const curve = (a: number, b: number, t: number) => 3 * a * t * (1 - t) ** 2 + 3 * b * t ** 2 * (1 - t) + t ** 3;
  return (x) => {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // The curve's x grows with t, so halving finds the t of x.
    let low = 0;
    let high = 1;
    for (let i = 0; i < 32; i += 1) {
      const middle = (low + high) / 2;
      if (curve(x1, x2, middle) < x) low = middle;
      else high = middle;
    }
    return curve(y1, y2, (low + high) / 2);
  };
}

/** CSS's ease-in-out, the fade's curve. */
const fadeCurve = cubicBezier(0.42, 0, 0.58, 1);
/** The design tokens' --ease-out, the dots' curve. */
const dotCurve = cubicBezier(0.22, 0.61, 0.36, 1);

/** The last step of a change, at which it has ended. */
export const LAST_CHANGE_STEP = ATTRACT_FADE_STEPS - 1;

/**
 * How far the change from one advert to the next has gone at `step` (0 is
 * the first drawing, right at the change; LAST_CHANGE_STEP and beyond, the
 * end): `fade` for the pictures (the new one's opacity, the old one's is
 * 1 - fade) and `dot` for the indicator (the new dot's share of its widening,
 * the old one's of its narrowing).
 */
export function changeAt(step: number): { fade: number; dot: number } {
  const elapsed = (Math.max(0, step + 1) * ATTRACT_FADE_MS) / ATTRACT_FADE_STEPS;
  return { fade: fadeCurve(elapsed / ATTRACT_FADE_MS), dot: dotCurve(elapsed / ATTRACT_DOT_MS) };
}
