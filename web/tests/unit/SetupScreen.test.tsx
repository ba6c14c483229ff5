import { render, screen } from '@testing-library/preact';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ServicesContext } from '../../src/services';
import { SetupScreen } from '../../src/screens/SetupScreen';
import { advance, deferred, fakeHost, fakeServer, services, settle, user } from './fakes';

const PRINTERS = [
  { name: 'Térmica', is_default: false },
  { name: 'EPSON TM-T20', is_default: true },
];

function mount(onSubmit: (token: string) => Promise<void> = async () => {}) {
  const { host } = fakeHost({ getPrinters: async () => PRINTERS });
  render(
    <ServicesContext.Provider value={services(fakeServer(), host)}>
      <SetupScreen onSubmit={onSubmit} />
    </ServicesContext.Provider>,
  );
}

const adminSection = () => screen.queryByLabelText('Impressora padrão (admin)');

beforeEach(() => {
  vi.useFakeTimers();
});

describe('administrator toggle', () => {
  it.each<[string, number[], boolean]>([
    ['three quick taps', [0, 1_999, 1_999], true],
    ['two taps, a pause of 2 s, one tap', [0, 500, 2_000], false],
    ['a pause breaks the series, three more taps unlock', [0, 2_000, 100, 100], true],
  ])('%s', async (_name, gaps, shown) => {
    mount();
    await settle();
    const u = user();
    const toggle = screen.getByRole('button', { name: 'admin toggle' });
    expect(toggle).toHaveAttribute('title', '(administrador)');
    for (const gap of gaps) {
      await advance(gap);
      await u.click(toggle);
    }
    expect(adminSection() !== null).toBe(shown);
    expect(localStorage.getItem('totem_admin_unlocked')).toBe(shown ? '1' : null);
  });

  it('shows the section at once once unlocked', async () => {
    localStorage.setItem('totem_admin_unlocked', '1');
    mount();
    await settle();
    expect(adminSection()).toBeInTheDocument();
  });
});

describe('printer choice', () => {
  it('stores a chosen printer at once; "(Nenhuma selecionada)" keeps it', async () => {
    localStorage.setItem('totem_admin_unlocked', '1');
    const rejected = vi.fn(async () => {
      throw new Error('401');
    });
    mount(rejected);
    await settle();
    const u = user();
    const select = adminSection() as HTMLSelectElement;
    expect([...select.options].map((o) => o.text)).toEqual(['(Nenhuma selecionada)', 'Térmica', 'EPSON TM-T20 (padrão)']);
    await u.selectOptions(select, 'EPSON TM-T20');
    expect(localStorage.getItem('selected_printer')).toBe('EPSON TM-T20');
    await u.selectOptions(select, '');
    expect(localStorage.getItem('selected_printer')).toBe('EPSON TM-T20');
    await u.type(screen.getByPlaceholderText('Cole o token de acesso aqui'), 'x{Enter}');
    await settle();
    expect(localStorage.getItem('selected_printer')).toBe('EPSON TM-T20');
  });

  it('preselects the stored printer', async () => {
    localStorage.setItem('totem_admin_unlocked', '1');
    localStorage.setItem('selected_printer', 'Térmica');
    mount();
    await settle();
    expect(adminSection()).toHaveValue('Térmica');
  });
});

describe('submitting', () => {
  it('keeps the button disabled for blank text and trims the token; the field is locked while validating', async () => {
    const pending = deferred<void>();
    const onSubmit = vi.fn(() => pending.promise);
    mount(onSubmit);
    await settle();
    const u = user();
    const field = screen.getByPlaceholderText('Cole o token de acesso aqui');
    const button = screen.getByRole('button', { name: 'Salvar e Iniciar' });
    await u.type(field, '   ');
    expect(button).toBeDisabled();
    await u.type(field, 'demo-centro  ');
    await u.click(button);
    expect(onSubmit).toHaveBeenCalledWith('demo-centro');
    expect(screen.getByRole('button', { name: 'Validando...' })).toBeDisabled();
    expect(field).toBeDisabled();
    pending.reject(new Error('no'));
    await settle();
    expect(screen.getByText('Token inválido ou servidor indisponível. Verifique e tente novamente.')).toBeInTheDocument();
    expect(field).toBeEnabled();
    expect(field).toHaveValue('   demo-centro  ');
  });
});
