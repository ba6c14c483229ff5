import { useRef } from 'preact/hooks';
import { AccessibilityControls } from '../components/AccessibilityControls';
import { Wordmark } from '../components/Wordmark';
import { useClock } from '../hooks/useClock';
import { useScreenNarration } from '../hooks/useScreenNarration';

interface WelcomeScreenProps {
  unitName: string;
  onStart: () => void;
}

export function WelcomeScreen({ unitName, onStart }: WelcomeScreenProps) {
  const { formattedDate, formattedTime } = useClock();
  const frame = useRef<HTMLDivElement>(null);
  useScreenNarration(frame);
  return (
    <div className="totem-frame totem-frame--dark stage-dark welcome-screen" ref={frame}>
      <div className="welcome-top">
        <Wordmark />
        <AccessibilityControls />
      </div>
      <div className="welcome-body">
        <div className="stage-eyebrow" data-speak>
          {unitName}
        </div>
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
