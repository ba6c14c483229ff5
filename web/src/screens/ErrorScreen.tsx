import { Wordmark } from '../components/Wordmark';

interface ErrorScreenProps {
  message: string;
  /** An automatic retry runs now. */
  retrying?: boolean;
  /** Seconds to the next automatic retry; null when none is planned. */
  secondsToRetry?: number | null;
  onRetry: () => void;
  onReset: () => void;
}

function retryNote(retrying: boolean, secondsToRetry: number | null): string {
  if (retrying) return 'Tentando novamente...';
  if (secondsToRetry === null) return '';
  return `Nova tentativa automática em ${secondsToRetry} s`;
}

export function ErrorScreen({ message, retrying = false, secondsToRetry = null, onRetry, onReset }: ErrorScreenProps) {
  const note = retryNote(retrying, secondsToRetry);
  return (
    <div className="totem-frame setup-screen">
      <div className="setup-card">
        <div className="setup-logo">
          <Wordmark onBlue={false} center />
        </div>
        <div className="error-screen-actions">
          <p className="setup-error">{message}</p>
          <button type="button" className="setup-btn" onClick={onRetry}>
            Tentar novamente
          </button>
          <button type="button" className="back-btn-bottom" onClick={onReset}>
            Reconfigurar token
          </button>
          <p className="error-retry-note">
            {note}
          </p>
        </div>
      </div>
    </div>
  );
}
