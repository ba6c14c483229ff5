// How long the kiosk waits for the central server. A request that runs out of
// time fails like one the server refused.

export interface RequestTimeLimits {
  /** Loading the unit's data (`GET /totem/{token}`). */
  loadTotemMs: number;
  /** Checking a PIN. */
  verifyPinMs: number;
  /** Issuing a ticket (`POST /tickets`). */
  createTicketMs: number;
  /**
   * After a ticket request ran out of time, its answer is still awaited this
   * much longer, only to log a ticket the server issued for nobody; then the
   * request is dropped.
   */
  lateTicketAnswerMs: number;
}

export const REQUEST_TIME_LIMITS: RequestTimeLimits = {
  loadTotemMs: 10_000,
  verifyPinMs: 10_000,
  createTicketMs: 15_000,
  lateTicketAnswerMs: 60_000,
};
