import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/preact';
import { afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { loadOperatorScreens } from '../../src/operator/useOperatorScreens';

// Loaded before any test, as the kiosk loads them at its start: screens
// render at once, as they would a moment after the start.
beforeAll(() => loadOperatorScreens());

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});
