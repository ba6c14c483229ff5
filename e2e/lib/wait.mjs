// Polling with a deadline, so that tests wait for conditions instead of
// sleeping fixed times.

/**
 * Calls `probe` (sync or async) until it gives something other than null,
 * undefined or false, and resolves with that. Fails after `timeoutMs` with a
 * text naming `what` and the last failure `probe` threw, if any.
 */
export async function waitUntil(probe, { timeoutMs = 10000, intervalMs = 50, what = "a condition" } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value !== null && value !== undefined && value !== false) return value;
      lastError = undefined;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      const cause = lastError ? ` (last failure: ${lastError.message})` : "";
      throw new Error(`gave up waiting for ${what} after ${timeoutMs} ms${cause}`);
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}
