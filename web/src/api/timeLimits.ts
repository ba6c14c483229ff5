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
   * A ticket request that ran out of time is still awaited, however late its
   * answer comes, only to log and count a ticket the server issued for
   * nobody. Each holds a connection to the server, so at most this many are
   * awaited at once; one more drops the oldest.
   */
  lateTicketsAwaited: number;
}

export const REQUEST_TIME_LIMITS: RequestTimeLimits = {
  loadTotemMs: 10_000,
  verifyPinMs: 10_000,
  createTicketMs: 15_000,
  lateTicketsAwaited: 2,
};
