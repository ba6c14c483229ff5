import { render, screen } from '@testing-library/preact';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createCentralServer, HttpStatusError } from '../../src/api/client';
import type { CentralServer } from '../../src/api/types';
import { App } from '../../src/App';
import type { HostBridge } from '../../src/host/bridge';
import { advance, CENTRO, deferred, fakeHost, fakeServer, NORTE, services, settle, user } from './fakes';

const LOAD_ERROR = 'Não foi possível carregar os dados do totem. Verifique a conexão.';
const TICKET_ERROR = 'Não foi possível gerar a senha. Tente novamente.';

function mount(server: CentralServer, host: HostBridge = fakeHost({}, 'tok').host) {
  render(<App services={services(server, host)} />);
}

const retryNote = () => document.querySelector('.error-retry-note')?.textContent;

/** Preact runs effects after the next frame (at most 100 ms under fake timers). */
const afterPaint = () => advance(100);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('selected_printer', 'EPSON TM-T20');
  vi.spyOn(Math, 'random').mockReturnValue(0);
});

describe('the load-error screen tries again by itself', () => {
  it('after 5 s, 10 s, … and shows the attract loop once the server answers', async () => {
    const fetchTotem = vi
      .fn<() => Promise<unknown>>()
      .mockRejectedValueOnce(new TypeError('Failed to fetch'))
      .mockRejectedValueOnce(new HttpStatusError(503))
      .mockResolvedValue(CENTRO);
    mount(fakeServer({ fetchTotem }));
    await settle();
    expect(screen.getByText(LOAD_ERROR)).toBeInTheDocument();
    expect(retryNote()).toBe('Nova tentativa automática em 5 s');
    await advance(1_000);
    expect(retryNote()).toBe('Nova tentativa automática em 4 s');
    await advance(3_999);
    expect(fetchTotem).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(fetchTotem).toHaveBeenCalledTimes(2);
    expect(screen.getByText(LOAD_ERROR)).toBeInTheDocument();
    expect(retryNote()).toBe('Nova tentativa automática em 10 s');
    await advance(10_000);
    expect(fetchTotem).toHaveBeenCalledTimes(3);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
  });

  it('shows that a try runs, keeping the error screen meanwhile', async () => {
    const second = deferred<unknown>();
    const fetchTotem = vi
      .fn<() => Promise<unknown>>()
      .mockRejectedValueOnce(new TypeError('Failed to fetch'))
      .mockReturnValueOnce(second.promise);
    mount(fakeServer({ fetchTotem }));
    await settle();
    await advance(5_000);
    expect(screen.getByText(LOAD_ERROR)).toBeInTheDocument();
    expect(retryNote()).toBe('Tentando novamente...');
    second.resolve(NORTE);
    await settle();
    await user().click(screen.getByText('Publicidade'));
    expect(screen.getByText('Unidade Norte')).toBeInTheDocument();
  });

  it('starts the schedule afresh after a success, and "Tentar novamente" tries at once', async () => {
    const fetchTotem = vi
      .fn<() => Promise<unknown>>()
      .mockRejectedValueOnce(new TypeError('down'))
      .mockRejectedValueOnce(new TypeError('down'))
      .mockRejectedValueOnce(new TypeError('down'))
      .mockResolvedValue(CENTRO);
    mount(fakeServer({ fetchTotem }));
    await settle();
    await advance(5_000);
    expect(retryNote()).toBe('Nova tentativa automática em 10 s');
    await user().click(screen.getByRole('button', { name: 'Tentar novamente' }));
    await settle();
    expect(fetchTotem).toHaveBeenCalledTimes(3);
    await afterPaint();
    expect(retryNote()).toBe('Nova tentativa automática em 5 s');
    await advance(5_000);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
  });

  it.each([401, 404])('a token the server does not know (%i) is tried only every 2 minutes', async (status) => {
    const fetchTotem = vi.fn<() => Promise<unknown>>().mockRejectedValue(new HttpStatusError(status));
    mount(fakeServer({ fetchTotem }));
    await settle();
    expect(retryNote()).toBe('Nova tentativa automática em 120 s');
    await advance(119_999);
    expect(fetchTotem).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(fetchTotem).toHaveBeenCalledTimes(2);
    expect(retryNote()).toBe('Nova tentativa automática em 120 s');
  });
});

describe('a hung server', () => {
  const never = () => new Promise<Response>(() => {});

  it('a load that gets no answer in 10 s is a load failure', async () => {
    mount(createCentralServer('https://x/api', never));
    await settle();
    expect(screen.getByText('Carregando dados do totem...')).toBeInTheDocument();
    await advance(9_999);
    expect(screen.getByText('Carregando dados do totem...')).toBeInTheDocument();
    await advance(1);
    expect(screen.getByText(LOAD_ERROR)).toBeInTheDocument();
  });

  it('a ticket that gets no answer in 15 s fails, and its late answer is logged, not printed', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const late = deferred<Response>();
    const fetchFn = vi.fn((url: RequestInfo | URL) =>
      String(url).endsWith('/tickets') ? late.promise : Promise.resolve(new Response(JSON.stringify(CENTRO))),
    );
    const printTicket = vi.fn(async () => {});
    const { host, reports } = fakeHost({ printTicket }, 'tok');
    mount(createCentralServer('https://x/api', fetchFn), host);
    await settle();
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
    await u.click(screen.getByRole('button', { name: /Comum/ }));
    await advance(14_999);
    expect(screen.getByText('Gerando sua senha...')).toBeInTheDocument();
    await advance(1);
    expect(screen.getByText(TICKET_ERROR)).toBeInTheDocument();

    late.resolve(new Response(JSON.stringify({ ticket: { label: 'A042', service: { name: 'x' } } }), { status: 201 }));
    await settle();
    const line = '[App] a senha chegou depois do tempo limite e não foi impressa: A042';
    expect(warn).toHaveBeenCalledWith(line);
    expect(host.log).toHaveBeenCalledWith('warning', line);
    expect(reports).toContainEqual({ ticket_late: true });
    expect(printTicket).not.toHaveBeenCalled();
    expect(screen.queryByText('A042')).toBeNull();
  });
});

describe('fresh unit data', () => {
  const WITH_NEW_SERVICE = {
    workspace: {
      ...NORTE.workspace!,
      unit: { ...NORTE.workspace!.unit, services: [...NORTE.workspace!.unit.services, { id: 9, name: 'Vacinação' }] },
    },
  };

  it('reloads every 5 minutes on the loop; a failure keeps the data and is logged once', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const fetchTotem = vi
      .fn<() => Promise<unknown>>()
      .mockResolvedValueOnce(NORTE)
      .mockRejectedValueOnce(new HttpStatusError(500))
      .mockResolvedValueOnce({ nothing: true })
      .mockResolvedValueOnce(WITH_NEW_SERVICE);
    mount(fakeServer({ fetchTotem }));
    await settle();
    await advance(5 * 60_000);
    expect(fetchTotem).toHaveBeenCalledTimes(2);
    await advance(5 * 60_000);
    expect(fetchTotem).toHaveBeenCalledTimes(3);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    expect(warn).toHaveBeenCalledTimes(1);

    await advance(5 * 60_000);
    expect(fetchTotem).toHaveBeenCalledTimes(4);
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    expect(screen.getByRole('button', { name: /Vacinação/ })).toBeInTheDocument();
  });

  it('data refreshed during a visit waits for the next visitor', async () => {
    const fresh = deferred<unknown>();
    const fetchTotem = vi.fn<() => Promise<unknown>>().mockResolvedValueOnce(NORTE).mockReturnValueOnce(fresh.promise);
    mount(fakeServer({ fetchTotem }));
    await settle();
    await advance(5 * 60_000);
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    fresh.resolve(WITH_NEW_SERVICE);
    await settle();
    expect(screen.queryByRole('button', { name: /Vacinação/ })).toBeNull();
    await advance(30_000);
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    expect(screen.getByRole('button', { name: /Vacinação/ })).toBeInTheDocument();
  });

  it('back on the loop after a visitor, data older than 5 minutes is reloaded at once', async () => {
    const fetchTotem = vi.fn<() => Promise<unknown>>().mockResolvedValue(NORTE);
    mount(fakeServer({ fetchTotem }));
    await settle();
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    await advance(5 * 60_000);
    expect(fetchTotem).toHaveBeenCalledTimes(1);
    await u.keyboard('a');
    await advance(30_000);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    expect(fetchTotem).toHaveBeenCalledTimes(2);
  });
});

describe('health reports', () => {
  it('tells the host the screens, the server outcomes and the tickets', async () => {
    const fake = fakeHost({ printTicket: async () => {} }, 'tok');
    const fetchTotem = vi.fn<() => Promise<unknown>>().mockRejectedValueOnce(new HttpStatusError(503)).mockResolvedValue(CENTRO);
    const createTicket = vi.fn(async () => ({
      ticket: {
        id: 1,
        number: 1,
        label: 'A001',
        created_at: '2026-05-06T09:00:00-03:00',
        service: { name: 'Atendimento Geral' },
        priority: { name: 'Comum' },
      },
      tracking_url: null,
    }));
    vi.spyOn(console, 'log').mockImplementation(() => {});
    mount(fakeServer({ fetchTotem, createTicket }), fake.host);
    await settle();
    await advance(5_000);
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
    await u.click(screen.getByRole('button', { name: /Comum/ }));
    await afterPaint();
    const heartbeats = fake.reports.filter((report) => Object.keys(report).length === 0);
    expect(heartbeats.length, 'the page says it is alive every 5 s').toBeGreaterThanOrEqual(1);
    expect(fake.reports.filter((report) => !heartbeats.includes(report))).toEqual([
      { screen: 'loading' },
      { server_error: 'HTTP 503' },
      { screen: 'error' },
      { server_ok: true },
      { screen: 'attract' },
      { screen: 'welcome' },
      { screen: 'service' },
      { screen: 'priority' },
      { server_ok: true },
      { ticket_issued: true },
      { screen: 'success' },
    ]);
  });

  it('counts an answer that holds no ticket as a failure of the server', async () => {
    const fake = fakeHost({ printTicket: async () => {} }, 'tok');
    mount(fakeServer({ fetchTotem: async () => CENTRO, createTicket: async () => ({ tracking_url: 'x' }) }), fake.host);
    await settle();
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
    await u.click(screen.getByRole('button', { name: /Comum/ }));
    await settle();
    expect(fake.reports.filter((report) => 'server_ok' in report || 'server_error' in report).at(-1)).toEqual({
      server_error: 'resposta do servidor sem senha',
    });
    expect(fake.reports).not.toContainEqual({ ticket_issued: true });
  });

  it('logs a host that refuses reports once, not at every report', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = fakeHost({ reportHealth: () => Promise.reject('Command report_health not found') }, 'tok');
    mount(fakeServer({ fetchTotem: async () => CENTRO }), fake.host);
    await settle();
    await user().click(screen.getByText('Publicidade'));
    await settle();
    expect(error.mock.calls.filter(([tag]) => tag === '[App] report_health invoke error')).toHaveLength(1);
  });
});
