import { Wordmark } from '../components/Wordmark';
import { useClock } from '../hooks/useClock';

interface WelcomeScreenProps {
  unitName: string;
  onStart: () => void;
}

export function WelcomeScreen({ unitName, onStart }: WelcomeScreenProps) {
  const { formattedDate, formattedTime } = useClock();
  return (
    <div className="totem-frame totem-frame--dark stage-dark">
      <Wordmark />
      <div className="welcome-body">
        <div className="stage-eyebrow">{unitName}</div>
        <h1 className="welcome-title">Bem-vindo.</h1>
        <p className="welcome-subtitle">
          Toque na tela para retirar sua senha. O atendimento é por ordem de chegada, com prioridade
          legal.
        </p>
      </div>
      <button type="button" className="big-btn" onClick={onStart}>
        Toque para retirar sua senha →
      </button>
      <div className="stage-foot" style={{ marginTop: 'var(--space-8)' }}>
        <span>Atualizado em tempo real</span>
        <span className="mono">
          {formattedDate} · {formattedTime}
        </span>
      </div>
    </div>
  );
}
