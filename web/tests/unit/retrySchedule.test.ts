import { describe, expect, it } from 'vitest';
import { retryDelayMs } from '../../src/kiosk/retrySchedule';

describe('retry schedule', () => {
  it('doubles from 5 s up to 2 minutes', () => {
    expect([0, 1, 2, 3, 4, 5, 6, 40].map((attempt) => retryDelayMs(attempt, false, 0))).toEqual([
      5_000, 10_000, 20_000, 40_000, 80_000, 120_000, 120_000, 120_000,
    ]);
  });

  it('an unknown token waits the longest every time', () => {
    expect([0, 1, 5].map((attempt) => retryDelayMs(attempt, true, 0))).toEqual([120_000, 120_000, 120_000]);
  });

  it('jitter only shortens, by at most a fifth', () => {
    expect(retryDelayMs(0, false, 0.5)).toBe(4_500);
    expect(retryDelayMs(6, false, 0.999_999)).toBe(96_000);
  });
});
