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

/** A client for the central server under `baseUrl` (no trailing slash). */
export function createCentralServer(baseUrl: string, fetchFn: FetchFn = fetch): CentralServer {
  const jsonHeaders = { 'Content-Type': 'application/json' };
  return {
    fetchTotem(token) {
      return requestJson(fetchFn, `${baseUrl}/totem/${encodePathSegment(token)}`, {
        method: 'GET',
      });
    },

    async verifyDevicePin(token, pin): Promise<PinVerifyResult> {
      try {
        const response = await fetchFn(
          `${baseUrl}/devices/${encodePathSegment(token)}/pin/verify`,
          {
            method: 'POST',
            credentials: 'omit',
            headers: jsonHeaders,
            body: JSON.stringify({ pin }),
          },
        );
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
      } catch {
        return { status: 'error' };
      }
    },

    async createTicket(token, serviceId: Identifier, priorityId: Identifier, printerName) {
      const body: Record<string, unknown> = { service_id: serviceId, priority_id: priorityId };
      if (printerName) body.printer_name = printerName;
      const answer = await requestJson(fetchFn, `${baseUrl}/tickets`, {
        method: 'POST',
        headers: { ...jsonHeaders, Authorization: `Bearer ${token}` },
        body: JSON.stringify(body),
      });
      console.log(answer);
      return answer;
    },
  };
}
