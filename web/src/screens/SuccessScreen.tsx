import { useEffect, useRef } from 'preact/hooks';
import { useAccessibility } from '../accessibility/AccessibilityContext';
import { ticketSentence } from '../accessibility/spoken';
import { CheckIcon, DownArrowIcon } from '../components/icons';
import { QrCode } from '../components/QrCode';
import { Wordmark } from '../components/Wordmark';
import { useScreenNarration } from '../hooks/useScreenNarration';
import { useLanguage } from '../language/VisitorLanguage';
import type { PrintOutcome } from '../kiosk/state';
import { isPriorityName } from './naming';

interface SuccessScreenProps {
  ticketLabel: string;
  serviceName: string;
  priorityName: string;
  serviceColor: string;
  /** Whether the paper is on its way, was taken by the printer, or did not print. */
  printOutcome: PrintOutcome;
  /** Shown as a code to follow the queue by phone when the paper did not print. */
  trackingUrl: string | null;
  onDone: () => void;
}

/**
 * The number as soon as it exists; the visitor is told to take the paper
 * only once the printer took it, and told plainly when it did not print.
 */
export function SuccessScreen({
  ticketLabel,
  serviceName,
  priorityName,
  serviceColor,
  printOutcome,
  trackingUrl,
  onDone,
}: SuccessScreenProps) {
  const priority = isPriorityName(priorityName);
  const failed = printOutcome === 'failed';
  const frame = useRef<HTMLDivElement>(null);
  const { announce } = useAccessibility();
  const { texts } = useLanguage();
  const spokenTicket = ticketSentence(ticketLabel, serviceName, texts);
  // Read again when the paper's fate is known: the visitor hears whether to take it.
  useScreenNarration(frame, printOutcome);
  useEffect(
    () => announce(failed ? `${texts.printFailed}. ${spokenTicket}. ${texts.printFailedText}` : spokenTicket),
    [announce, spokenTicket, failed, texts],
  );
  return (
    <div className={`totem-frame totem-frame--dark stage-dark success-screen is-${printOutcome}`} ref={frame}>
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
        <div aria-live="polite">
          {/* Read aloud while the paper is not promised; once it is, the line below says where it is. */}
          <p className="done-lede" data-speak={printOutcome === 'printed' ? undefined : true}>
            {printOutcome === 'printed' ? texts.takePaper : failed ? texts.printFailed : texts.printing}
          </p>
          <h2 className="done-headline">{failed ? texts.printFailedText : texts.waitForCall}</h2>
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
        {printOutcome === 'printed' && (
          <div className="directional-animation">
            <div className="arrow-down" aria-hidden="true">
              <DownArrowIcon />
            </div>
            <p data-speak>{texts.takePaperBelow}</p>
          </div>
        )}
        {failed && trackingUrl && (
          <div className="screen-qr-block">
            <QrCode text={trackingUrl} label={texts.followByPhone} />
            <p data-speak>{texts.followByPhone}</p>
          </div>
        )}
        <div className="progress-track" aria-hidden="true">
          <div className="progress-bar" key={failed ? 'failed' : 'issued'} />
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
