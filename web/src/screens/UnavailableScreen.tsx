import { Wordmark } from '../components/Wordmark';
import { PrinterPausedIcon } from '../components/icons';
import { useClock } from '../hooks/useClock';
import { useLanguage } from '../language/VisitorLanguage';

/**
 * Shown instead of the visitor's stages while the chosen printer cannot
 * print: no ticket can be taken, and the visitor is sent to the counter.
 */
export function UnavailableScreen() {
  const { formattedTime } = useClock();
  const { texts } = useLanguage();
  return (
    <div className="totem-frame totem-frame--dark stage-dark unavailable-screen">
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
        <Wordmark />
        <span className="mono" style={{ color: 'rgba(255,255,255,.5)', fontSize: 'var(--fs-body)' }}>
          {formattedTime}
        </span>
      </div>
      <div className="unavailable-body" role="status">
        <div className="unavailable-icon">
          <PrinterPausedIcon />
        </div>
        <h1 className="unavailable-title">{texts.unavailableTitle}</h1>
        <p className="unavailable-text">{texts.unavailableText}</p>
      </div>
    </div>
  );
}
