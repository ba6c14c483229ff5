import { render, screen } from '@testing-library/preact';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CentralServer } from '../../src/api/types';
import { App } from '../../src/App';
import type { HostBridge } from '../../src/host/bridge';
import { advance, CENTRO, deferred, fakeHost, fakeServer, NORTE, services, settle, user } from './fakes';

const ANSWER = {
  ticket: {
    id: 41,
    number: 7,
    label: 'A007',
    created_at: '2026-05-06T09:05:00-03:00',
    service: { name: 'Atendimento Geral (servidor)', color: '#1247B0' },
    priority: { name: 'Comum' },
  },
  tracking_url: 'https://queue.example.org/t/41',
};

function mount(server: CentralServer, host: HostBridge) {
  render(<App services={services(server, host)} />);
}

/** Starts with a stored token and the given data, and dismisses the attract loop. */
async function startAtWelcome(server: Partial<CentralServer>, host: Partial<HostBridge> = {}, data = CENTRO) {
  const fetchTotem = vi.fn(async () => data);
  const fake = fakeHost(host, 'tok');
  mount(fakeServer({ fetchTotem, ...server }), fake.host);
  await settle();
  const u = user();
  await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
  return { u, fake, fetchTotem };
}

async function chooseServiceAndPriority(u: ReturnType<typeof user>, priority = 'Comum') {
  await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
  await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
  await u.click(screen.getByRole('button', { name: new RegExp(priority) }));
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('selected_printer', 'EPSON TM-T20');
});

describe('start-up', () => {
  it('shows the loading screen while the token is read, then the setup screen', async () => {
    const token = deferred<string | null>();
    mount(fakeServer(), fakeHost({ getTotemToken: () => token.promise }).host);
    expect(screen.getByText('Carregando dados do totem...')).toBeInTheDocument();
    token.resolve(null);
    await settle();
    expect(screen.getByRole('heading', { name: 'Configuração do Totem' })).toBeInTheDocument();
  });

  it('moves a legacy Web Storage token into the host, then opens on the attract loop', async () => {
    localStorage.setItem('totem_token', 'legado');
    const fetchTotem = vi.fn(async () => CENTRO);
    const fake = fakeHost();
    mount(fakeServer({ fetchTotem }), fake.host);
    await settle();
    expect(fake.calls).toEqual([['save_totem_token', 'legado']]);
    expect(localStorage.getItem('totem_token')).toBeNull();
    expect(fetchTotem).toHaveBeenCalledWith('legado');
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
  });

  it('outside the host uses a legacy token without moving it', async () => {
    localStorage.setItem('totem_token', 'legado');
    const fetchTotem = vi.fn(async () => CENTRO);
    mount(fakeServer({ fetchTotem }), fakeHost({ isInsideHost: () => false }).host);
    await settle();
    expect(fetchTotem).toHaveBeenCalledWith('legado');
    expect(localStorage.getItem('totem_token')).toBe('legado');
  });

  it('drops a legacy entry when the host has a token', async () => {
    localStorage.setItem('totem_token', 'legado');
    const fetchTotem = vi.fn(async () => CENTRO);
    mount(fakeServer({ fetchTotem }), fakeHost({}, 'guardado').host);
    await settle();
    expect(fetchTotem).toHaveBeenCalledWith('guardado');
    expect(localStorage.getItem('totem_token')).toBeNull();
  });

  it('reports a failed load and loads again on "Tentar novamente"', async () => {
    const fetchTotem = vi.fn<() => Promise<unknown>>().mockRejectedValueOnce(new Error('down')).mockResolvedValue(CENTRO);
    const fake = fakeHost({}, 'tok');
    mount(fakeServer({ fetchTotem }), fake.host);
    await settle();
    const u = user();
    expect(screen.getByText('Não foi possível carregar os dados do totem. Verifique a conexão.')).toBeInTheDocument();
    await u.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    await settle();
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    expect(fetchTotem).toHaveBeenCalledTimes(2);
  });

  it('"Reconfigurar token" removes the token and shows the setup screen', async () => {
    const fake = fakeHost({ getPrinters: async () => [] }, 'tok');
    mount(fakeServer({ fetchTotem: async () => ({ nothing: true }) }), fake.host);
    await settle();
    expect(screen.getByText('Dados do totem inválidos. Refaça a configuração.')).toBeInTheDocument();
    await user().click(screen.getByRole('button', { name: 'Reconfigurar token' }));
    await settle();
    expect(fake.calls).toEqual([['remove_totem_token']]);
    expect(screen.getByRole('heading', { name: 'Configuração do Totem' })).toBeInTheDocument();
  });

  it('accepts a token typed on the setup screen and stores it', async () => {
    const fetchTotem = vi.fn(async (token: string) => {
      if (token !== 'demo-norte') throw new Error('401');
      return NORTE;
    });
    const fake = fakeHost({ getPrinters: async () => [] });
    mount(fakeServer({ fetchTotem }), fake.host);
    await settle();
    const u = user();
    const field = screen.getByPlaceholderText('Cole o token de acesso aqui');
    await u.type(field, 'errado');
    await u.click(screen.getByRole('button', { name: 'Salvar e Iniciar' }));
    await settle();
    expect(screen.getByText('Token inválido ou servidor indisponível. Verifique e tente novamente.')).toBeInTheDocument();
    expect(fake.calls).toEqual([]);
    await u.clear(field);
    await u.type(field, '  demo-norte {Enter}');
    await settle();
    expect(fake.calls).toEqual([['save_totem_token', 'demo-norte']]);
    await u.click(screen.getByText('Publicidade'));
    expect(screen.getByText('Unidade Norte')).toBeInTheDocument();
  });
});

describe('issuing a ticket', () => {
  it.each([
    ['with a stored printer', 'EPSON TM-T20', { printer_name: 'EPSON TM-T20' }],
    ['without a stored printer', null, {}],
  ])('%s: requests, shows the ticket, prints and returns after 10 s', async (_name, printer, printerKey) => {
    if (printer === null) localStorage.removeItem('selected_printer');
    const createTicket = vi.fn(async () => ANSWER);
    const printTicket = vi.fn(async () => {});
    const getPrinters = vi.fn(async () => [{ name: 'EPSON TM-T20', is_default: true }]);
    const { u } = await startAtWelcome({ createTicket }, { printTicket, getPrinters });
    if (printer === null) {
      // the modal shows until a printer is confirmed; issuance goes on under it
      expect(screen.getByRole('dialog', { name: 'Selecionar Impressora' })).toBeInTheDocument();
    }
    await chooseServiceAndPriority(u);
    await settle();

    expect(createTicket).toHaveBeenCalledWith('tok', 1, 10, printer);
    expect(screen.getByText('A007')).toBeInTheDocument();
    expect(screen.getByText('Senha · Atendimento Geral')).toBeInTheDocument();
    expect(printTicket).toHaveBeenCalledWith({
      ...printerKey,
      ticket_id: 41,
      ticket_number: 7,
      ticket_label: 'A007',
      service_name: 'Atendimento Geral (servidor)',
      service_color: '#1247B0',
      priority_name: 'Comum',
      unit_name: 'Unidade Centro',
      workspace_name: 'Espaço Centro',
      created_at: '2026-05-06T09:05:00-03:00',
      tracking_url: 'https://queue.example.org/t/41',
      language: 'pt-BR',
    });

    await advance(9_999);
    expect(screen.getByText('A007')).toBeInTheDocument();
    await advance(1);
    expect(screen.getByRole('heading', { name: 'Bem-vindo.' })).toBeInTheDocument();
  });

  it('shows the waiting state, then the failure, and the old error again after going back', async () => {
    const answer = deferred<unknown>();
    const createTicket = vi.fn(() => answer.promise);
    const { u } = await startAtWelcome({ createTicket });
    await chooseServiceAndPriority(u);
    expect(screen.getByText('Gerando sua senha...')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Voltar/ })).toBeNull();
    answer.reject(new Error('500'));
    await settle();
    const error = 'Não foi possível gerar a senha. Tente novamente.';
    expect(screen.getByText(error)).toBeInTheDocument();
    await u.click(screen.getByRole('button', { name: 'Voltar para Serviços' }));
    await u.click(screen.getByRole('button', { name: /exames/ }));
    expect(screen.getByText('Passo 2 de 2 · exames')).toBeInTheDocument();
    expect(screen.getByText(error)).toBeInTheDocument();
  });

  it.each([
    ['an answer without ticket', { tracking_url: 'x' }],
    ['a ticket without service', { ticket: { ...ANSWER.ticket, service: null } }],
  ])('treats %s as a failure', async (_name, body) => {
    const { u } = await startAtWelcome({ createTicket: async () => body });
    await chooseServiceAndPriority(u);
    await settle();
    expect(screen.getByText('Não foi possível gerar a senha. Tente novamente.')).toBeInTheDocument();
  });

  it('prints nothing for a ticket without priority, and tells the visitor of a print failure', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const noPriority = { ...ANSWER, ticket: { ...ANSWER.ticket, priority: undefined } };
    const createTicket = vi.fn<() => Promise<unknown>>().mockResolvedValueOnce(noPriority).mockResolvedValue(ANSWER);
    const printTicket = vi.fn(() => Promise.reject('WritePrinter falhou'));
    const { u } = await startAtWelcome({ createTicket }, { printTicket });

    await chooseServiceAndPriority(u);
    await settle();
    expect(screen.getByText('A007')).toBeInTheDocument();
    expect(printTicket).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith('[App] erro ao montar payload de impressão', expect.any(Error));

    await u.click(screen.getByRole('button', { name: 'Concluir' }));
    await chooseServiceAndPriority(u);
    await settle();
    expect(printTicket).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith('[App] print_ticket invoke error', 'WritePrinter falhou');
    expect(screen.getByText('A007')).toBeInTheDocument();
    expect(screen.getByText('Não foi possível imprimir sua senha')).toBeInTheDocument();
  });

  it('"Concluir" cancels the pending return, so a new flow is not sent back', async () => {
    const { u } = await startAtWelcome({ createTicket: async () => ANSWER }, { printTicket: async () => {} });
    await chooseServiceAndPriority(u);
    await settle();
    await advance(5_000);
    await u.click(screen.getByRole('button', { name: 'Concluir' }));
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    await advance(8_000);
    expect(screen.getByRole('heading', { name: 'Qual atendimento você procura?' })).toBeInTheDocument();
  });
});

describe('the visitor is told the truth about the paper', () => {
  const TAKE_PAPER = /Retire seu papel/;
  const FAILED = 'Não foi possível imprimir sua senha';
  const CODE = { name: 'Leia o código com o celular para acompanhar a fila.' };

  async function issue(printTicket: HostBridge['printTicket']) {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { u, fake } = await startAtWelcome({ createTicket: async () => ANSWER }, { printTicket });
    await chooseServiceAndPriority(u);
    await settle();
    return fake;
  }

  it('promises the paper only once the printer took it', async () => {
    const print = deferred<void>();
    await issue(() => print.promise);
    expect(screen.getByText('A007')).toBeInTheDocument();
    expect(screen.getByText('Imprimindo sua senha…')).toBeInTheDocument();
    expect(screen.queryAllByText(TAKE_PAPER)).toEqual([]);
    print.resolve();
    await settle();
    expect(screen.getByText('Retire seu papel abaixo')).toBeInTheDocument();
    expect(screen.getByText('Retire seu papel logo abaixo')).toBeInTheDocument();
    expect(screen.queryByRole('img', CODE)).toBeNull();
  });

  it.each([
    ['the print fails', () => Promise.reject('Erro ao imprimir: a impressora Recibo não recebeu a senha em 6 s')],
    ['the print is not known to have reached the printer in 8 s', () => new Promise<void>(() => {})],
  ])('when %s: says so with the number and its code, which stay 25 s', async (_name, printTicket) => {
    const fake = await issue(printTicket);
    await advance(8_000);
    expect(screen.getByText(FAILED)).toBeInTheDocument();
    expect(screen.getByText('Dirija-se ao atendimento com este número.')).toBeInTheDocument();
    expect(screen.getByText('A007')).toBeInTheDocument();
    expect(screen.queryAllByText(TAKE_PAPER)).toEqual([]);
    expect(await screen.findByRole('img', CODE)).toBeInTheDocument();
    expect(fake.host.qrCode).toHaveBeenCalledWith('https://queue.example.org/t/41');
    await advance(25_000 - 8_000 - 1);
    expect(screen.getByText('A007')).toBeInTheDocument();
    await advance(1);
    expect(screen.getByRole('heading', { name: 'Bem-vindo.' })).toBeInTheDocument();
  });

  it('a paper that reached the printer after the page gave up on it is promised after all', async () => {
    const print = deferred<void>();
    const fake = await issue(() => print.promise);
    await advance(8_000);
    expect(screen.getByText(FAILED)).toBeInTheDocument();
    expect(fake.host.log).toHaveBeenCalledWith('warning', '[App] a senha A007 não chegou à impressora em 8 s');
    print.resolve();
    await settle();
    expect(screen.getByText('Retire seu papel abaixo')).toBeInTheDocument();
    expect(screen.queryByText(FAILED)).toBeNull();
  });
});

describe('idle timer', () => {
  it('brings up the attract loop after 30 s without input, dropping the choice', async () => {
    const { u } = await startAtWelcome({});
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
    await advance(29_999);
    expect(screen.getByRole('heading', { name: 'Você se enquadra em atendimento prioritário?' })).toBeInTheDocument();
    await advance(1);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    await u.pointer({ target: document.body, coords: { x: 5, y: 5 } });
    expect(screen.getByRole('heading', { name: 'Bem-vindo.' })).toBeInTheDocument();
  });

  it('restarts the countdown on each input', async () => {
    await startAtWelcome({});
    await advance(20_000);
    await user().keyboard('a');
    await advance(20_000);
    expect(screen.getByRole('heading', { name: 'Bem-vindo.' })).toBeInTheDocument();
    await advance(10_000);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
  });
});

describe('settings menu', () => {
  it('opens at once on a unit without PIN; "Trocar impressora" brings up the modal without a choice', async () => {
    const getPrinters = vi.fn(async () => [
      { name: 'Térmica', is_default: false },
      { name: 'EPSON TM-T20', is_default: true },
    ]);
    const { u } = await startAtWelcome({}, { getPrinters }, NORTE);
    const toggle = screen.getByRole('button', { name: 'Abrir menu de configuração' });
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    await u.click(toggle);
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    await u.click(screen.getByRole('menuitem', { name: 'Trocar impressora' }));
    await settle();
    expect(localStorage.getItem('selected_printer')).toBeNull();
    expect(screen.queryByRole('menu')).toBeNull();
    const select = screen.getByRole('combobox');
    expect(select).toHaveValue('');
    expect([...select.querySelectorAll('option')].map((o) => o.textContent)).toEqual([
      '(Selecione uma impressora)',
      'Térmica',
      'EPSON TM-T20 (padrão)',
    ]);
    const confirm = screen.getByRole('button', { name: 'Confirmar e Continuar' });
    expect(confirm).toBeDisabled();
    await u.selectOptions(select, 'Térmica');
    await u.click(confirm);
    expect(localStorage.getItem('selected_printer')).toBe('Térmica');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('asks for the PIN on a unit with one, then opens the menu; "Trocar token" leads to setup', async () => {
    const verifyDevicePin = vi.fn(async () => ({ status: 'verified' as const }));
    const { u, fake } = await startAtWelcome({ verifyDevicePin }, { getPrinters: async () => [] });
    await u.click(screen.getByRole('button', { name: 'Abrir menu de configuração' }));
    expect(screen.queryByRole('menu')).toBeNull();
    for (const digit of '2468') await u.click(screen.getByRole('button', { name: digit }));
    await u.click(screen.getByRole('button', { name: 'Confirmar' }));
    await settle();
    expect(verifyDevicePin).toHaveBeenCalledWith('tok', '2468');
    expect(screen.queryByRole('dialog')).toBeNull();
    await u.click(screen.getByRole('menuitem', { name: 'Trocar token' }));
    await settle();
    expect(fake.calls).toEqual([['remove_totem_token']]);
    expect(screen.getByRole('heading', { name: 'Configuração do Totem' })).toBeInTheDocument();
  });

  it('"Cancelar" closes the PIN pad and leaves the menu closed', async () => {
    const { u } = await startAtWelcome({});
    await u.click(screen.getByRole('button', { name: 'Abrir menu de configuração' }));
    await u.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('an answer that arrives after the idle timer reset the flow', () => {
  it('still prints the ticket but leaves the attract loop in place', async () => {
    const answer = deferred<unknown>();
    const printTicket = vi.fn(async () => {});
    const { u } = await startAtWelcome({ createTicket: () => answer.promise }, { printTicket });
    await chooseServiceAndPriority(u);
    await advance(30_000);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    answer.resolve(ANSWER);
    await settle();
    expect(printTicket).toHaveBeenCalledWith(expect.objectContaining({ ticket_label: 'A007', printer_name: 'EPSON TM-T20' }));
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    expect(screen.queryByText('A007')).toBeNull();
  });
});
