import { describe, expect, it, vi } from 'vitest';
import { createCentralServer, describeServerFailure, HttpStatusError, RequestTimeoutError } from '../../src/api/client';
import { deferred } from './fakes';

const BASE = 'https://queue.example.org/api';

function answering(status: number, body: string) {
  return vi.fn(async (_url: RequestInfo | URL, _init?: RequestInit) => new Response(status === 204 ? null : body, { status }));
}

describe('verifyDevicePin', () => {
  it.each([
    [200, '{"verified":true}', 'verified'],
    [200, '{"verified":false}', 'invalid'],
    [200, '{}', 'invalid'],
    [200, '', 'invalid'],
    [200, 'null', 'error'],
    [401, '{"error":"x"}', 'invalid'],
    [403, '', 'error'],
    [404, '', 'error'],
    [429, '', 'rate_limited'],
    [500, '{"verified":true}', 'error'],
  ])('status %i with body %j gives %s', async (status, body, expected) => {
    const fetchFn = answering(status, body);
    const server = createCentralServer(BASE, fetchFn);
    await expect(server.verifyDevicePin('abc', '2468')).resolves.toEqual({ status: expected });
    const [url, init] = fetchFn.mock.calls[0]!;
    expect(url).toBe('https://queue.example.org/api/devices/abc/pin/verify');
    expect(init?.method).toBe('POST');
    expect(init?.body).toBe('{"pin":"2468"}');
    expect(new Headers(init?.headers).get('Authorization')).toBeNull();
  });

  it('gives error when the network fails', async () => {
    const server = createCentralServer(BASE, () => Promise.reject(new TypeError('Failed to fetch')));
    await expect(server.verifyDevicePin('abc', '1234')).resolves.toEqual({ status: 'error' });
  });
});

describe('paths', () => {
  it.each([
    ['demo-centro', 'demo-centro'],
    ['a/b?c', 'a%2Fb%3Fc'],
    ["x!'()*~._-", 'x%21%27%28%29%2A~._-'],
    ['ç #', '%C3%A7%20%23'],
  ])('keeps token %j in one segment as %s', async (token, segment) => {
    const fetchFn = answering(200, '{"workspace":null}');
    await createCentralServer(BASE, fetchFn).fetchTotem(token);
    expect(fetchFn.mock.calls[0]![0]).toBe(`https://queue.example.org/api/totem/${segment}`);
    expect(fetchFn.mock.calls[0]![1]?.method).toBe('GET');
  });
});

describe('fetchTotem and createTicket', () => {
  it('fails on a status outside 2xx and on a network error', async () => {
    await expect(createCentralServer(BASE, answering(404, '{}')).fetchTotem('t')).rejects.toThrow();
    await expect(createCentralServer(BASE, answering(500, '{}')).createTicket('t', 1, 2, null)).rejects.toThrow();
    await expect(
      createCentralServer(BASE, () => Promise.reject(new TypeError('down'))).fetchTotem('t'),
    ).rejects.toThrow('down');
  });

  it('gives a body that is not JSON back as text', async () => {
    await expect(createCentralServer(BASE, answering(200, 'oops')).fetchTotem('t')).resolves.toBe('oops');
  });

  it('sends the bearer token, the two ids and the printer only when one is given, and logs the answer', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const fetchFn = answering(201, '{"ticket":{"id":7},"tracking_url":"https://t/7"}');
    const server = createCentralServer(BASE, fetchFn);

    await server.createTicket('tok/1', 'svc', 11, null);
    await server.createTicket('tok/1', 3, 11, '');
    await server.createTicket('tok/1', 3, 11, 'EPSON TM-T20');

    const bodies = fetchFn.mock.calls.map(([, init]) => init?.body);
    expect(bodies).toEqual([
      '{"service_id":"svc","priority_id":11}',
      '{"service_id":3,"priority_id":11}',
      '{"service_id":3,"priority_id":11,"printer_name":"EPSON TM-T20"}',
    ]);
    const [url, init] = fetchFn.mock.calls[0]!;
    expect(url).toBe('https://queue.example.org/api/tickets');
    const headers = new Headers(init?.headers);
    expect(headers.get('Authorization')).toBe('Bearer tok/1');
    expect(headers.get('Content-Type')).toBe('application/json');
    expect(log).toHaveBeenCalledWith({ ticket: { id: 7 }, tracking_url: 'https://t/7' });
  });
});

/** A fetch that answers only when the test says so, and remembers each request's abort signal. */
function hanging() {
  const answers: Array<ReturnType<typeof deferred<Response>>> = [];
  const signals: AbortSignal[] = [];
  const fetchFn = vi.fn((_url: RequestInfo | URL, init?: RequestInit) => {
    const answer = deferred<Response>();
    answers.push(answer);
    signals.push(init!.signal!);
    init!.signal!.addEventListener('abort', () => answer.reject(new DOMException('aborted', 'AbortError')));
    return answer.promise;
  });
  return { fetchFn, answers, signals };
}

describe('time limits', () => {
  it.each([
    ['fetchTotem', 10_000, (s: ReturnType<typeof createCentralServer>) => s.fetchTotem('t')],
    ['createTicket', 15_000, (s: ReturnType<typeof createCentralServer>) => s.createTicket('t', 1, 2, null)],
  ])('%s gives up after %i ms without an answer', async (_name, limit, call) => {
    vi.useFakeTimers();
    const { fetchFn } = hanging();
    const outcome = call(createCentralServer(BASE, fetchFn)).then(
      () => 'answered',
      (failure: unknown) => failure,
    );
    await vi.advanceTimersByTimeAsync(limit - 1);
    const early = await Promise.race([outcome, Promise.resolve('waiting')]);
    expect(early).toBe('waiting');
    await vi.advanceTimersByTimeAsync(1);
    const failure = await outcome;
    expect(failure).toBeInstanceOf(RequestTimeoutError);
    expect(describeServerFailure(failure)).toBe(`sem resposta em ${limit / 1000} s`);
  });

  it('a load out of time is cancelled at once', async () => {
    vi.useFakeTimers();
    const { fetchFn, signals } = hanging();
    const load = createCentralServer(BASE, fetchFn).fetchTotem('t').catch(() => {});
    await vi.advanceTimersByTimeAsync(10_000);
    await load;
    expect(signals[0]!.aborted).toBe(true);
  });

  it('a PIN check out of time gives error after 10 s', async () => {
    vi.useFakeTimers();
    const { fetchFn } = hanging();
    const result = createCentralServer(BASE, fetchFn).verifyDevicePin('t', '2468');
    await vi.advanceTimersByTimeAsync(10_000);
    await expect(result).resolves.toEqual({ status: 'error' });
  });

  it('a ticket answer after the limit is still read for the log, however late; two at most are awaited', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { fetchFn, answers, signals } = hanging();
    const server = createCentralServer(BASE, fetchFn);
    const timedOut = async () => {
      const request = server.createTicket('t', 1, 2, null).catch((failure: unknown) => failure);
      await vi.advanceTimersByTimeAsync(15_000);
      return (await request) as RequestTimeoutError;
    };

    const first = await timedOut();
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(signals[0]!.aborted).toBe(false);
    answers[0]!.resolve(new Response('{"ticket":{"label":"A009"}}', { status: 201 }));
    await expect(first.lateAnswer).resolves.toEqual({ ticket: { label: 'A009' } });

    // Each awaited answer holds a connection: a third drops the oldest.
    const second = await timedOut();
    await timedOut();
    expect(signals[1]!.aborted).toBe(false);
    await timedOut();
    expect(signals.slice(1).map((signal) => signal!.aborted)).toEqual([true, false, false]);
    await expect(second.lateAnswer).rejects.toThrow('aborted');
  });

  it('takes its limits from the caller', async () => {
    vi.useFakeTimers();
    const { fetchFn } = hanging();
    const server = createCentralServer(BASE, fetchFn, {
      loadTotemMs: 50,
      verifyPinMs: 50,
      createTicketMs: 80,
      lateTicketsAwaited: 0,
    });
    const load = server.fetchTotem('t').catch((failure: unknown) => failure);
    await vi.advanceTimersByTimeAsync(50);
    expect(await load).toBeInstanceOf(RequestTimeoutError);
  });

  it('names failures without the address that holds the token', () => {
    expect(describeServerFailure(new HttpStatusError(503))).toBe('HTTP 503');
    expect(describeServerFailure(new TypeError('Failed to fetch http://x/api/totem/secret'))).toBe(
      'sem conexão com o servidor',
    );
  });
});
