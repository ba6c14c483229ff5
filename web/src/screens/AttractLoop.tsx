import { useEffect, useState } from 'preact/hooks';
import { Wordmark } from '../components/Wordmark';
import { useClock } from '../hooks/useClock';
import { useTapConsumedOnLeave } from '../hooks/useTapConsumedOnLeave';
import { useLanguage } from '../language/VisitorLanguage';
import { ATTRACT_FADE_MS, ATTRACT_FADE_STEPS, ATTRACT_ROTATION_MS } from '../kiosk/timing';
import { changeAt, LAST_CHANGE_STEP } from './advertChange';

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
  const { texts } = useLanguage();
  // The advert shown, the one it replaced (-1: none) and how far the change between them has gone.
  const [{ current, previous, step }, setShown] = useState({ current: 0, previous: -1, step: LAST_CHANGE_STEP });
  // The touch that ends the loop must not go on to press what shows next.
  useTapConsumedOnLeave();

  useEffect(() => {
    const timer = setInterval(
      () => setShown((shown) => ({ current: (shown.current + 1) % ADVERTS.length, previous: shown.current, step: 0 })),
      ATTRACT_ROTATION_MS,
    );
    return () => clearInterval(timer);
  }, []);

  // The change is drawn in a few steps of its own, not by CSS transitions,
  // which would repaint the advert at the screen's frame rate.
  useEffect(() => {
    if (step >= LAST_CHANGE_STEP) return undefined;
    const timer = setTimeout(
      () => setShown((shown) => ({ ...shown, step: shown.step + 1 })),
      ATTRACT_FADE_MS / ATTRACT_FADE_STEPS,
    );
    return () => clearTimeout(timer);
  }, [current, step]);

  const change = changeAt(step);
  const opacityOf = (index: number) => (index === current ? change.fade : index === previous ? 1 - change.fade : 0);
  const dotOpening = (index: number) => (index === current ? change.dot : index === previous ? 1 - change.dot : 0);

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
              <span
                key={advert.picture}
                className={index === current ? 'attract-dot active' : 'attract-dot'}
                style={{ '--dot-opening': dotOpening(index) }}
              />
            ))}
          </div>
        </div>
        <div className="attract-ad-frame" role="img" aria-label={`Publicidade: ${ADVERTS[current]?.caption ?? ''}`}>
          {ADVERTS.map((advert, index) => (
            <div
              key={advert.picture}
              className={index === current ? 'ad-slide active' : 'ad-slide'}
              style={{ backgroundImage: `url("${advert.picture}")`, opacity: opacityOf(index) }}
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
          {texts.start}
        </button>
      </div>
    </div>
  );
}
