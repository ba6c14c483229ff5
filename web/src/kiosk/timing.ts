/** After a ticket is issued, the kiosk returns to the welcome stage after this long. */
export const RETURN_TO_WELCOME_MS = 10_000;
/** A ticket not known to have reached the printer this long after its number appeared did not print. */
export const PRINT_CONFIRM_MS = 8_000;
/** A visitor told that their ticket did not print keeps the number and its code on screen this long after it appeared. */
export const RETURN_AFTER_FAILED_PRINT_MS = 25_000;
/** Inside the host, the page tells it that it is alive this often. */
export const HEARTBEAT_MS = 5_000;
/** Without any input for this long, the attract loop comes up. */
export const IDLE_TIMEOUT_MS = 30_000;
/** The attract loop shows each advert for this long. */
export const ATTRACT_ROTATION_MS = 8_000;
/** The next advert fades in over this long... */
export const ATTRACT_FADE_MS = 600;
/**
 * ...drawn in this many steps. Each step repaints the whole advert, which a
 * kiosk without a graphics processor pays in CPU: a fade drawn at the
 * screen's frame rate would cost more than all the rest of its idle time.
 */
export const ATTRACT_FADE_STEPS = 4;
/** The indicator's dots change width over this long, in the same steps. */
export const ATTRACT_DOT_MS = 200;
/** A gap this long between taps on the administrator toggle ends the series. */
export const ADMIN_TAP_RESET_MS = 2_000;
/** The clock shows minutes: it is renewed this long after each turn of the minute. */
export const CLOCK_SLACK_MS = 50;
/** Taps on the administrator toggle that unlock the printer choice. */
export const ADMIN_TAPS_TO_UNLOCK = 3;
/** While the attract loop runs, the unit's data is loaded again this often. */
export const REFRESH_INTERVAL_MS = 5 * 60_000;
/** The load-error screen tries again by itself after this long, then twice as long each time… */
export const RETRY_FIRST_MS = 5_000;
/** …up to this long; a token the server does not know is tried only this often. */
export const RETRY_LONGEST_MS = 120_000;
/** Each pause is shortened by up to this share at random, so a fleet does not retry in step. */
export const RETRY_JITTER = 0.2;
/** The countdown under the load-error screen's buttons is renewed this often. */
export const RETRY_COUNTDOWN_TICK_MS = 1_000;
/** While the attract loop runs, the chosen printer's status is asked for this often. */
export const PRINTER_CHECK_MS = 15_000;
/** While the printer cannot print, its status is asked for this often, to come back soon after it can. */
export const PRINTER_RECOVERY_CHECK_MS = 5_000;
