import { Wordmark } from '../components/Wordmark';

interface ErrorScreenProps {
  message: string;
  onRetry: () => void;
  onReset: () => void;
}

export function ErrorScreen({ message, onRetry, onReset }: ErrorScreenProps) {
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
        </div>
      </div>
    </div>
  );
}
