import { useCallback, useState } from 'preact/hooks';
import { useServices } from '../services';

const PIN_ERROR_TEXT = {
  invalid: 'PIN incorreto. Tente novamente.',
  rate_limited: 'Muitas tentativas. Aguarde um minuto e tente novamente.',
  error: 'Não foi possível verificar o PIN. Tente novamente.',
} as const;

export interface PinVerification {
  /** Completes with true for a verified PIN; never rejects. */
  verify: (pin: string) => Promise<boolean>;
  verifying: boolean;
  error: string;
  reset: () => void;
}

export function usePinVerification(token: string): PinVerification {
  const { server } = useServices();
  const [verifying, setVerifying] = useState(false);
  const [error, setError] = useState('');

  const verify = useCallback(
    async (pin: string) => {
      setVerifying(true);
      setError('');
      try {
        const { status } = await server.verifyDevicePin(token, pin);
        if (status === 'verified') return true;
        setError(status === 'invalid' || status === 'rate_limited' ? PIN_ERROR_TEXT[status] : PIN_ERROR_TEXT.error);
        return false;
      } catch {
        setError(PIN_ERROR_TEXT.error);
        return false;
      } finally {
        setVerifying(false);
      }
    },
    [server, token],
  );

  const reset = useCallback(() => setError(''), []);
  return { verify, verifying, error, reset };
}
