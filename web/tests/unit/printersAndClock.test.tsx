import { render, screen } from '@testing-library/preact';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PrinterModal } from '../../src/components/PrinterModal';
import type { PrinterInfo } from '../../src/host/bridge';
import { formatDate, formatTime, msUntilNextMinute } from '../../src/hooks/useClock';
import { changeAt, LAST_CHANGE_STEP } from '../../src/screens/advertChange';
import { ServicesContext } from '../../src/services';
import { deferred, fakeHost, fakeServer, services, settle, user } from './fakes';

function mountModal(host: ReturnType<typeof fakeHost>['host']) {
  const onConfirm = vi.fn();
  render(
    <ServicesContext.Provider value={services(fakeServer(), host)}>
      <PrinterModal onConfirm={onConfirm} />
    </ServicesContext.Provider>,
  );
  return onConfirm;
}

describe('printer selection modal', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('shows a failed listing with its text, and the list after "Tentar novamente"', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const second = deferred<PrinterInfo[]>();
    const getPrinters = vi
      .fn<() => Promise<PrinterInfo[]>>()
      .mockRejectedValueOnce('PowerShell error: Get-Printer falhou')
      .mockReturnValueOnce(second.promise);
    const onConfirm = mountModal(fakeHost({ getPrinters }).host);
    await settle();
    expect(screen.getByText('Erro ao listar impressoras: PowerShell error: Get-Printer falhou')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('[usePrinters] Erro ao buscar impressoras:', 'PowerShell error: Get-Printer falhou');
    const u = user();
    await u.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(screen.getByText('Carregando impressoras...')).toBeInTheDocument();
    second.resolve([{ name: 'EPSON TM-T20', is_default: true }]);
    await settle();
    await u.selectOptions(screen.getByRole('combobox'), 'EPSON TM-T20');
    await u.click(screen.getByRole('button', { name: 'Confirmar e Continuar' }));
    expect(localStorage.getItem('selected_printer')).toBe('EPSON TM-T20');
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it('outside the host shows an empty list with a console warning and never waits', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    mountModal(fakeHost({ isInsideHost: () => false }).host);
    expect(screen.queryByText('Carregando impressoras...')).toBeNull();
    await settle();
    expect(warn).toHaveBeenCalledWith(expect.stringMatching(/^\[usePrinters\] /));
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['(Selecione uma impressora)']);
    expect(screen.getByRole('button', { name: 'Confirmar e Continuar' })).toBeDisabled();
  });
});

describe('clock', () => {
  it.each([
    [new Date(2024, 4, 6, 9, 5), 'segunda-feira, 6 de maio', '09:05'],
    [new Date(2026, 11, 17, 23, 59), 'quinta-feira, 17 de dezembro', '23:59'],
    [new Date(2026, 0, 1, 0, 0), 'quinta-feira, 1 de janeiro', '00:00'],
  ])('writes %s as %s · %s', (date, expectedDate, expectedTime) => {
    expect(formatDate(date)).toBe(expectedDate);
    expect(formatTime(date)).toBe(expectedTime);
  });

  it.each([
    [new Date(2026, 11, 17, 9, 5, 0, 0), 60_050],
    [new Date(2026, 11, 17, 9, 5, 59, 999), 51],
    [new Date(2026, 11, 17, 9, 5, 30, 500), 29_550],
  ])('wakes at %s just after the next minute turns, in %i ms', (date, expected) => {
    expect(msUntilNextMinute(date)).toBe(expected);
  });
});

describe('advert change', () => {
  it('ends with the new advert and its dot fully shown, and moves forward at every step', () => {
    expect(changeAt(LAST_CHANGE_STEP)).toEqual({ fade: 1, dot: 1 });
    const steps = Array.from({ length: LAST_CHANGE_STEP + 1 }, (_, step) => changeAt(step));
    for (let i = 1; i < steps.length; i += 1) {
      expect(steps[i]!.fade).toBeGreaterThan(steps[i - 1]!.fade);
    }
    expect(steps[0]!.fade).toBeGreaterThan(0);
  });
});
