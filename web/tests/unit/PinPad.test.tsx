import { render, screen } from '@testing-library/preact';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PinStatus } from '../../src/api/types';
import { PinPad } from '../../src/components/PinPad';
import { ServicesContext } from '../../src/services';
import { deferred, fakeHost, fakeServer, services, settle, user } from './fakes';

function mount(verifyDevicePin: (token: string, pin: string) => Promise<{ status: PinStatus }>) {
  const onVerified = vi.fn();
  const onCancel = vi.fn();
  render(
    <ServicesContext.Provider value={services(fakeServer({ verifyDevicePin }), fakeHost().host)}>
      <PinPad token="tok" onVerified={onVerified} onCancel={onCancel} />
    </ServicesContext.Provider>,
  );
  return { onVerified, onCancel };
}

const filledSlots = () => document.querySelectorAll('.pin-slot.filled').length;
const errorText = () => document.querySelector('.pin-error')?.textContent;

async function typeDigits(u: ReturnType<typeof user>, digits: string) {
  for (const digit of digits) await u.click(screen.getByRole('button', { name: digit }));
}

beforeEach(() => {
  vi.useFakeTimers();
});

describe('PIN pad', () => {
  it('submits by itself at the sixth digit and calls onVerified', async () => {
    const verify = vi.fn(async () => ({ status: 'verified' as const }));
    const { onVerified } = mount(verify);
    const u = user();
    await typeDigits(u, '12345');
    expect(verify).not.toHaveBeenCalled();
    expect(filledSlots()).toBe(5);
    expect(document.querySelector('.pin-slot.filled')?.textContent).toBe('•');
    await typeDigits(u, '6');
    await settle();
    expect(verify).toHaveBeenCalledWith('tok', '123456');
    expect(onVerified).toHaveBeenCalledTimes(1);
    expect(filledSlots()).toBe(0);
  });

  it.each(['2468', '24680'])('submits %s with "Confirmar", disabled below four digits', async (pin) => {
    const verify = vi.fn(async () => ({ status: 'verified' as const }));
    mount(verify);
    const u = user();
    const confirm = screen.getByRole('button', { name: 'Confirmar' });
    await typeDigits(u, pin.slice(0, 3));
    expect(confirm).toBeDisabled();
    await typeDigits(u, pin.slice(3));
    await u.click(confirm);
    await settle();
    expect(verify).toHaveBeenCalledWith('tok', pin);
  });

  it.each<[PinStatus, string]>([
    ['invalid', 'PIN incorreto. Tente novamente.'],
    ['rate_limited', 'Muitas tentativas. Aguarde um minuto e tente novamente.'],
    ['error', 'Não foi possível verificar o PIN. Tente novamente.'],
  ])('on %s shows its text, clears the slots, and the next digit clears the text', async (status, text) => {
    const answer = deferred<{ status: PinStatus }>();
    const { onVerified } = mount(() => answer.promise);
    const u = user();
    await typeDigits(u, '1234');
    await u.click(screen.getByRole('button', { name: 'Confirmar' }));
    expect(screen.getByRole('button', { name: 'Verificando...' })).toBeDisabled();
    expect(screen.getByRole('button', { name: '5' })).toBeDisabled();
    answer.resolve({ status });
    await settle();
    expect(errorText()).toBe(text);
    expect(filledSlots()).toBe(0);
    expect(onVerified).not.toHaveBeenCalled();
    await typeDigits(u, '5');
    expect(errorText()).toBe('');
    expect(filledSlots()).toBe(1);
  });

  it('"Apagar" removes the last digit; "Cancelar" calls onCancel', async () => {
    const { onCancel } = mount(async () => ({ status: 'invalid' }));
    const u = user();
    await typeDigits(u, '12');
    await u.click(screen.getByRole('button', { name: 'Apagar' }));
    expect(filledSlots()).toBe(1);
    await u.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
