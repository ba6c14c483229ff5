import { useRef } from 'preact/hooks';
import { AccessibilityControls } from '../components/AccessibilityControls';
import { LanguageChoice } from '../components/LanguageChoice';
import { Wordmark } from '../components/Wordmark';
import { useClock } from '../hooks/useClock';
import { useScreenNarration } from '../hooks/useScreenNarration';
import { useLanguage } from '../language/VisitorLanguage';

interface WelcomeScreenProps {
  unitName: string;
  onStart: () => void;
}

export function WelcomeScreen({ unitName, onStart }: WelcomeScreenProps) {
  const { texts } = useLanguage();
  const { formattedDate, formattedTime } = useClock(texts.dateLocale);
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
        <h1 className="welcome-title">{texts.welcomeTitle}</h1>
        <p className="welcome-subtitle">{texts.welcomeSubtitle}</p>
        <LanguageChoice />
      </div>
      <button type="button" className="big-btn" onClick={onStart}>
        {texts.start}
      </button>
      <div className="stage-foot" style={{ marginTop: 'var(--space-8)' }}>
        <span>{texts.liveUpdates}</span>
        <span className="mono">
          {formattedDate} · {formattedTime}
        </span>
      </div>
    </div>
  );
}
