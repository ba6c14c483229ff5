import { Wordmark } from '../components/Wordmark';

export function LoadingScreen() {
  return (
    <div className="totem-frame setup-screen">
      <div className="setup-card">
        <div className="setup-logo">
          <Wordmark onBlue={false} center />
        </div>
        <p className="setup-description">Carregando dados do totem...</p>
      </div>
    </div>
  );
}
