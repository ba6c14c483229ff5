import { REQUEST_TIME_LIMITS, type RequestTimeLimits } from './timeLimits';
import type { CentralServer, Identifier, PinVerifyResult } from './types';

type FetchFn = typeof fetch;

/** Thrown for a non-2xx answer; carries the status for callers that care. */
export class HttpStatusError extends Error {
  constructor(readonly status: number) {
    super(`HTTP ${status}`);
    this.name = 'HttpStatusError';
  }
}

/**
 * Thrown when the server does not answer within the request's time limit.
 * `lateAnswer` settles with what the server still answers afterwards (for a
 * ticket request, which is not cancelled at once), else it rejects.
 */
export class RequestTimeoutError extends Error {
  constructor(
    readonly limitMs: number,
    readonly lateAnswer: Promise<unknown>,
  ) {
    super(`sem resposta em ${Math.round(limitMs / 1000)} s`);
    this.name = 'RequestTimeoutError';
  }
}

/** True for an answer saying the server does not know this kiosk's token. */
export function isUnknownToken(failure: unknown): boolean {
  return failure instanceof HttpStatusError && (failure.status === 401 || failure.status === 404);
}

/**
 * A failure of a request in a few words for the kiosk's health record. Never
 * the request's address: it holds the token.
 */
export function describeServerFailure(failure: unknown): string {
  if (failure instanceof RequestTimeoutError || failure instanceof HttpStatusError) return failure.message;
  return 'sem conexão com o servidor';
}

/**
 * Runs `request` with an abort signal. The result rejects with a
 * RequestTimeoutError once `limitMs` has passed without an answer; the
 * request itself is aborted then, unless `keepAwaiting` takes it on: it is
 * given the way to abort the request and the request's own outcome.
 */
function withTimeLimit<T>(
  limitMs: number,
  request: (signal: AbortSignal) => Promise<T>,
  keepAwaiting?: (abort: () => void, settled: Promise<T>) => void,
): Promise<T> {
  const controller = new AbortController();
  const work = request(controller.signal);
  work.catch(() => {});
  return new Promise<T>((resolve, reject) => {
    const limitTimer = setTimeout(() => {
      reject(new RequestTimeoutError(limitMs, work));
      if (keepAwaiting) keepAwaiting(() => controller.abort(), work);
      else controller.abort();
    }, limitMs);
    work.then(
      (value) => {
        clearTimeout(limitTimer);
        resolve(value);
      },
      (failure: unknown) => {
        clearTimeout(limitTimer);
        reject(failure);
      },
    );
  });
}

/**
 * Percent-encodes one path segment by RFC 3986: only ALPHA / DIGIT / "-" "." "_" "~"
 * stay as they are (encodeURIComponent alone would leave ! ' ( ) * unencoded).
 */
export function encodePathSegment(value: string): string {
  return encodeURIComponent(value).replace(
    /[!'()*]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
  );
}

/** Reads a body as JSON; a body that is not JSON comes back as its plain text. */
async function readBody(response: Response): Promise<unknown> {
  const text = await response.text();
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

async function requestJson(fetchFn: FetchFn, url: string, init: RequestInit): Promise<unknown> {
  const response = await fetchFn(url, { credentials: 'omit', ...init });
  if (!response.ok) throw new HttpStatusError(response.status);
  return readBody(response);
}

function isVerified(body: unknown): boolean {
  return typeof body === 'object' && body !== null && (body as { verified?: unknown }).verified === true;
}

async function readPinStatus(response: Response): Promise<PinVerifyResult> {
  if (response.ok) {
    const text = await response.text();
    let body: unknown = text;
    if (text !== '') {
      try {
        body = JSON.parse(text) as unknown;
      } catch {
        body = text;
      }
    }
    if (isVerified(body)) return { status: 'verified' };
    return { status: body === null ? 'error' : 'invalid' };
  }
  if (response.status === 401) return { status: 'invalid' };
  if (response.status === 429) return { status: 'rate_limited' };
  return { status: 'error' };
}

/**
 * A client for the central server under `baseUrl` (no trailing slash). Every
 * request has a time limit (`limits`, the kiosk's own by default).
 */
export function createCentralServer(
  baseUrl: string,
  fetchFn: FetchFn = fetch,
  limits: RequestTimeLimits = REQUEST_TIME_LIMITS,
): CentralServer {
  const jsonHeaders = { 'Content-Type': 'application/json' };
  // The ticket requests that ran out of time and are still awaited, oldest first.
  const lateTickets: Array<() => void> = [];
  return {
    fetchTotem(token) {
      return withTimeLimit(limits.loadTotemMs, (signal) =>
        requestJson(fetchFn, `${baseUrl}/totem/${encodePathSegment(token)}`, { method: 'GET', signal }),
      );
    },

    async verifyDevicePin(token, pin): Promise<PinVerifyResult> {
      try {
        return await withTimeLimit(limits.verifyPinMs, async (signal) =>
          readPinStatus(
            await fetchFn(`${baseUrl}/devices/${encodePathSegment(token)}/pin/verify`, {
              method: 'POST',
              credentials: 'omit',
              headers: jsonHeaders,
              body: JSON.stringify({ pin }),
              signal,
            }),
          ),
        );
      } catch {
        return { status: 'error' };
      }
    },

    createTicket(token, serviceId: Identifier, priorityId: Identifier, printerName) {
      const body: Record<string, unknown> = { service_id: serviceId, priority_id: priorityId };
      if (printerName) body.printer_name = printerName;
      // Not cancelled when it runs out of time: a late answer is still read,
      // so that a ticket issued for nobody shows in the log.
      return withTimeLimit(
        limits.createTicketMs,
        async (signal) => {
          const answer = await requestJson(fetchFn, `${baseUrl}/tickets`, {
            method: 'POST',
            headers: { ...jsonHeaders, Authorization: `Bearer ${token}` },
            body: JSON.stringify(body),
            signal,
          });
          console.log(answer);
          return answer;
        },
        (abort, settled) => {
          lateTickets.push(abort);
          if (lateTickets.length > limits.lateTicketsAwaited) lateTickets.shift()?.();
          const done = () => {
            const at = lateTickets.indexOf(abort);
            if (at >= 0) lateTickets.splice(at, 1);
          };
          settled.then(done, done);
        },
      );
    },
  };
}
