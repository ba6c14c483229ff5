/** After a ticket is issued, the kiosk returns to the welcome stage after this long. */
export const RETURN_TO_WELCOME_MS = 10_000;
/** Without any input for this long, the attract loop comes up. */
export const IDLE_TIMEOUT_MS = 30_000;
/** The attract loop shows each advert for this long. */
export const ATTRACT_ROTATION_MS = 8_000;
/** A gap this long between taps on the administrator toggle ends the series. */
export const ADMIN_TAP_RESET_MS = 2_000;
/** The clock is renewed this often. */
export const CLOCK_TICK_MS = 1_000;
/** Taps on the administrator toggle that unlock the printer choice. */
export const ADMIN_TAPS_TO_UNLOCK = 3;
