import { render, screen, within } from '@testing-library/preact';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CentralServer } from '../../src/api/types';
import { App } from '../../src/App';
import type { HostBridge, PrinterStatus } from '../../src/host/bridge';
import { advance, CENTRO, fakeHost, fakeServer, NORTE, printerStatus, services, settle, user } from './fakes';

const ANSWER = {
  ticket: {
    id: 41,
    number: 7,
    label: 'A007',
    created_at: '2026-05-06T09:05:00-03:00',
    service: { name: 'Atendimento Geral', color: '#1247B0' },
    priority: { name: 'Comum' },
  },
  tracking_url: 'https://queue.example.org/t/41',
};

const UNAVAILABLE_TITLE = 'Emissão de senhas indisponível';
const UNAVAILABLE_TEXT = 'Não é possível imprimir senhas no momento. Por favor, dirija-se ao atendimento.';

/** A host whose printer is in the state `printer.state` says; the test changes it. */
function hostWithPrinter(given: Partial<HostBridge> = {}) {
  const printer = { state: 'ready' as PrinterStatus['state'] };
  const getPrinterStatus = vi.fn(async (name: string | null) => printerStatus(printer.state, name ?? 'Padrão'));
  const fake = fakeHost({ getPrinterStatus, printTicket: async () => {}, ...given }, 'tok');
  return { printer, getPrinterStatus, host: fake.host };
}

async function start(host: HostBridge, server: Partial<CentralServer> = {}, data = CENTRO) {
  render(<App services={services(fakeServer({ fetchTotem: async () => data, ...server }), host)} />);
  await settle();
}

async function takeATicket(u: ReturnType<typeof user>) {
  await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
  await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
  await u.click(screen.getByRole('button', { name: /Comum/ }));
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('selected_printer', 'EPSON TM-T20');
});

describe('the printer is watched', () => {
  it('when the attract loop starts and every 15 s while it runs, and not while a visitor takes a ticket', async () => {
    const { getPrinterStatus, host } = hostWithPrinter();
    await start(host);
    expect(getPrinterStatus).toHaveBeenCalledTimes(1);
    expect(getPrinterStatus).toHaveBeenLastCalledWith('EPSON TM-T20');
    await advance(15_000);
    await advance(15_000);
    expect(getPrinterStatus).toHaveBeenCalledTimes(3);

    await user().click(screen.getByText('Publicidade'));
    await advance(29_000);
    expect(getPrinterStatus).toHaveBeenCalledTimes(3);
  });

  it('with the printer unavailable, a touch shows the unavailable screen, and the kiosk comes back alone', async () => {
    const createTicket = vi.fn(async () => ANSWER);
    const { printer, getPrinterStatus, host } = hostWithPrinter();
    printer.state = 'unavailable';
    await start(host, { createTicket });
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    expect(screen.getByRole('heading', { name: UNAVAILABLE_TITLE })).toBeInTheDocument();
    expect(screen.getByText(UNAVAILABLE_TEXT)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Toque para retirar sua senha →' })).toBeNull();
    expect(host.reportHealth).toHaveBeenLastCalledWith({ screen: 'unavailable' });

    // A touch leads nowhere else; the printer is asked about every 5 s.
    await u.click(screen.getByRole('heading', { name: UNAVAILABLE_TITLE }));
    const asked = getPrinterStatus.mock.calls.length;
    await advance(10_000);
    expect(getPrinterStatus.mock.calls.length).toBe(asked + 2);
    expect(screen.getByRole('heading', { name: UNAVAILABLE_TITLE })).toBeInTheDocument();

    printer.state = 'ready';
    await advance(5_000);
    expect(screen.queryByRole('heading', { name: UNAVAILABLE_TITLE })).toBeNull();
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    await u.click(screen.getByText('Publicidade'));
    await takeATicket(u);
    expect(createTicket).toHaveBeenCalledTimes(1);
    expect(screen.getByText('A007')).toBeInTheDocument();
  });

  it('just before a ticket is requested: an unavailable printer gets no number from the server', async () => {
    const createTicket = vi.fn(async () => ANSWER);
    const { printer, getPrinterStatus, host } = hostWithPrinter();
    await start(host, { createTicket });
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
    printer.state = 'unavailable';  // the paper ran out meanwhile
    const asked = getPrinterStatus.mock.calls.length;
    await u.click(screen.getByRole('button', { name: /Comum/ }));
    await settle();
    expect(getPrinterStatus.mock.calls.length).toBe(asked + 1);
    expect(createTicket).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { name: UNAVAILABLE_TITLE })).toBeInTheDocument();
  });

  it('a printer with a warning issues tickets as usual', async () => {
    const createTicket = vi.fn(async () => ANSWER);
    const { printer, host } = hostWithPrinter();
    printer.state = 'warning';
    await start(host, { createTicket });
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await takeATicket(u);
    expect(createTicket).toHaveBeenCalledTimes(1);
    expect(screen.getByText('A007')).toBeInTheDocument();
  });

  it.each([
    ['outside the host', { isInsideHost: () => false }],
    ['with a host that has no status command', { getPrinterStatus: () => Promise.reject('Command get_printer_status not found') }],
  ])('%s the kiosk issues tickets as it always did', async (_name, given: Partial<HostBridge>) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem('totem_token', 'tok');  // outside the host the token lives in Web Storage
    const createTicket = vi.fn(async () => ANSWER);
    const { host } = hostWithPrinter({ getPrinters: async () => [], ...given });
    await start(host, { createTicket });
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await takeATicket(u);
    expect(createTicket).toHaveBeenCalledTimes(1);
    expect(screen.getByText('A007')).toBeInTheDocument();
  });
});

describe('the operator sees the printer', () => {
  it('in the printer modal, each printer with its state, and the chosen one with its message', async () => {
    localStorage.removeItem('selected_printer');
    const states: Record<string, PrinterStatus['state']> = { Recepcao: 'ready', Termica: 'unavailable' };
    const { host } = hostWithPrinter({
      getPrinters: async () => [
        { name: 'Recepcao', is_default: false },
        { name: 'Termica', is_default: true },
      ],
      getPrinterStatus: async (name: string | null) => printerStatus(states[name ?? 'Termica'] ?? 'ready', name ?? 'Termica'),
    });
    await start(host);
    const modal = screen.getByRole('dialog', { name: 'Selecionar Impressora' });
    await advance(500);  // the listing, then one status after the other
    expect(within(modal).getAllByRole('option').map((option) => option.textContent)).toEqual([
      '(Selecione uma impressora)',
      'Recepcao · pronta',
      'Termica (padrão) · indisponível',
    ]);
    await user().selectOptions(within(modal).getByRole('combobox'), 'Termica');
    expect(within(modal).getByText('A impressora Termica está sem papel: coloque uma bobina nova.')).toBeInTheDocument();
  });

  it('in the settings menu, the chosen printer\'s message', async () => {
    const { printer, host } = hostWithPrinter();
    printer.state = 'warning';
    await start(host, {}, NORTE);
    const u = user();
    await u.click(screen.getByText('Publicidade'));
    await u.click(screen.getByRole('button', { name: 'Abrir menu de configuração' }));
    await settle();
    const menu = screen.getByRole('menu', { name: 'Configurações rápidas' });
    expect(
      within(menu).getByText('O papel da impressora EPSON TM-T20 está acabando: tenha uma bobina nova à mão.'),
    ).toBeInTheDocument();
  });
});
