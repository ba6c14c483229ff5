import { useEffect, useRef } from 'preact/hooks';
import { useAccessibility } from '../accessibility/AccessibilityContext';
import { ticketSentence } from '../accessibility/spoken';
import { CheckIcon, DownArrowIcon } from '../components/icons';
import { Wordmark } from '../components/Wordmark';
import { useScreenNarration } from '../hooks/useScreenNarration';
import { useLanguage } from '../language/VisitorLanguage';
import { isPriorityName } from './naming';

interface SuccessScreenProps {
  ticketLabel: string;
  serviceName: string;
  priorityName: string;
  serviceColor: string;
  onDone: () => void;
}

export function SuccessScreen({ ticketLabel, serviceName, priorityName, serviceColor, onDone }: SuccessScreenProps) {
  const priority = isPriorityName(priorityName);
  const frame = useRef<HTMLDivElement>(null);
  const { announce } = useAccessibility();
  const { texts } = useLanguage();
  const spokenTicket = ticketSentence(ticketLabel, serviceName, texts);
  useScreenNarration(frame);
  useEffect(() => announce(spokenTicket), [announce, spokenTicket]);
  return (
    <div className="totem-frame totem-frame--dark stage-dark success-screen" ref={frame}>
      <div className="success-top" style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
        <Wordmark />
        <span
          data-speak
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            gap: '10px',
            padding: '10px 18px',
            background: 'rgba(255,255,255,.1)',
            borderRadius: '999px',
            fontSize: 'var(--fs-body)',
            fontWeight: 600,
          }}
        >
          <CheckIcon />
          {texts.issued}
        </span>
      </div>
      <div className="done-body">
        <div>
          <p className="done-lede">{texts.takePaper}</p>
          <h2 className="done-headline">{texts.waitForCall}</h2>
        </div>
        <div
          data-speak={spokenTicket}
          className={priority ? 'printed-ticket is-priority' : 'printed-ticket'}
          style={{ '--ticket-accent': serviceColor }}
        >
          <div className="ticket-service">
            {priority ? texts.priorityTicket : texts.commonTicket} · {serviceName}
          </div>
          <div className="ticket-number">{ticketLabel}</div>
          <div className="ticket-priority">{priorityName}</div>
        </div>
        <div className="directional-animation">
          <div className="arrow-down" aria-hidden="true">
            <DownArrowIcon />
          </div>
          <p data-speak>{texts.takePaperBelow}</p>
        </div>
        <div className="progress-track" aria-hidden="true">
          <div className="progress-bar" />
        </div>
      </div>
      <div className="done-actions" style={{ display: 'flex', justifyContent: 'center' }}>
        <button type="button" className="big-btn big-btn--ghost" onClick={onDone}>
          {texts.done}
        </button>
      </div>
    </div>
  );
}
