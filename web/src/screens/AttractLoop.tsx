import { useEffect, useState } from 'preact/hooks';
import { Wordmark } from '../components/Wordmark';
import { useClock } from '../hooks/useClock';
import { useTapConsumedOnLeave } from '../hooks/useTapConsumedOnLeave';
import { ATTRACT_ROTATION_MS } from '../kiosk/timing';

const ADVERTS = [
  { picture: '/ad_coffee.png', caption: 'Parceiro da unidade' },
  { picture: '/ad_dental.png', caption: 'Parceiro da unidade' },
  { picture: '/ad_travel.png', caption: 'Campanha de saúde pública' },
] as const;

interface AttractLoopProps {
  onDismiss: () => void;
}

/** Turns the adverts while the kiosk is idle; each showing starts at the first one. */
export function AttractLoop({ onDismiss }: AttractLoopProps) {
  const { formattedTime } = useClock();
  const [current, setCurrent] = useState(0);
  // The touch that ends the loop must not go on to press what shows next.
  useTapConsumedOnLeave();

  useEffect(() => {
    const timer = setInterval(() => setCurrent((index) => (index + 1) % ADVERTS.length), ATTRACT_ROTATION_MS);
    return () => clearInterval(timer);
  }, []);

  return (
    <div className="totem-frame totem-frame--dark stage-dark attract-screen" onClick={onDismiss}>
      <div className="attract-top" style={{ display: 'flex', justifyContent: 'space-between' }}>
        <Wordmark />
        <span className="mono" style={{ color: 'rgba(255,255,255,.5)', fontSize: 'var(--fs-body)' }}>
          {formattedTime}
        </span>
      </div>
      <div className="attract-body">
        <div className="attract-panel-head">
          <span className="attract-eyebrow">{ADVERTS[current]?.caption}</span>
          <div className="attract-dots" aria-hidden="true">
            {ADVERTS.map((advert, index) => (
              <span key={advert.picture} className={index === current ? 'attract-dot active' : 'attract-dot'} />
            ))}
          </div>
        </div>
        <div className="attract-ad-frame" role="img" aria-label={`Publicidade: ${ADVERTS[current]?.caption ?? ''}`}>
          {ADVERTS.map((advert, index) => (
            <div
              key={advert.picture}
              className={index === current ? 'ad-slide active' : 'ad-slide'}
              style={{ backgroundImage: `url("${advert.picture}")` }}
            />
          ))}
          <span className="attract-ad-badge" aria-hidden="true">
            Publicidade
          </span>
        </div>
      </div>
      <div className="attract-cta">
        <button
          type="button"
          className="big-btn big-btn--ghost"
          onClick={(event) => {
            event.stopPropagation();
            onDismiss();
          }}
        >
          Toque para retirar sua senha →
        </button>
      </div>
    </div>
  );
}
