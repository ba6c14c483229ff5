import { useState } from 'preact/hooks';
import { usePinVerification } from '../hooks/usePinVerification';
import { Wordmark } from './Wordmark';

const MIN_DIGITS = 4;
const MAX_DIGITS = 6;
const SLOTS = [0, 1, 2, 3, 4, 5];
const DIGIT_KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

interface PinPadProps {
  token: string;
  onVerified: () => void;
  onCancel: () => void;
}

export function PinPad({ token, onVerified, onCancel }: PinPadProps) {
  const [digits, setDigits] = useState('');
  const { verify, verifying, error, reset } = usePinVerification(token);

  const submit = async (pin: string) => {
    if (pin.length < MIN_DIGITS || verifying) return;
    const verified = await verify(pin);
    setDigits('');
    if (verified) onVerified();
  };

  const typeDigit = (digit: string) => {
    if (verifying || digits.length >= MAX_DIGITS) return;
    if (error) reset();
    const next = digits + digit;
    setDigits(next);
    if (next.length === MAX_DIGITS) void submit(next);
  };

  const erase = () => {
    if (verifying) return;
    if (error) reset();
    setDigits(digits.slice(0, -1));
  };

  const cancel = () => {
    setDigits('');
    reset();
    onCancel();
  };

  const digitKey = (digit: string) => (
    <button
      key={digit}
      type="button"
      className="pin-key"
      disabled={verifying}
      onClick={() => typeDigit(digit)}
    >
      {digit}
    </button>
  );

  return (
    <div className="pin-overlay" lang="pt-BR" role="dialog" aria-modal="true" aria-labelledby="pin-title">
      <Wordmark onBlue center />
      <div className="pin-heading">
        <span className="pin-eyebrow">Acesso restrito</span>
        <h1 className="pin-title" id="pin-title">
          Digite o PIN de acesso
        </h1>
        <p className="pin-subtitle">
          Solicitado para trocar o token do dispositivo ou a impressora deste totem.
        </p>
      </div>
      <div className="pin-slots">
        {SLOTS.map((slot) => (
          <span key={slot} className={slot < digits.length ? 'pin-slot filled' : 'pin-slot'}>
            {slot < digits.length ? '\u2022' : ''}
          </span>
        ))}
      </div>
      <p className="pin-error">{error}</p>
      <div className="pin-pad">
        {DIGIT_KEYS.map(digitKey)}
        <button type="button" className="pin-key pin-key--alt" disabled={verifying} onClick={cancel}>
          Cancelar
        </button>
        {digitKey('0')}
        <button type="button" className="pin-key pin-key--alt" disabled={verifying} onClick={erase}>
          Apagar
        </button>
      </div>
      <div className="pin-actions">
        <button
          type="button"
          className="big-btn big-btn--ghost"
          disabled={digits.length < MIN_DIGITS || verifying}
          onClick={() => void submit(digits)}
        >
          {verifying ? 'Verificando...' : 'Confirmar'}
        </button>
      </div>
    </div>
  );
}
