import { useRef } from 'preact/hooks';
import type { Service } from '../api/types';
import { StageNav } from '../components/StageNav';
import { useScreenNarration } from '../hooks/useScreenNarration';
import { useLanguage } from '../language/VisitorLanguage';
import { badgeLetter } from './naming';

interface ServiceScreenProps {
  services: Service[];
  onSelect: (service: Service) => void;
  onBack: () => void;
}

export function ServiceScreen({ services, onSelect, onBack }: ServiceScreenProps) {
  const { texts } = useLanguage();
  const frame = useRef<HTMLDivElement>(null);
  useScreenNarration(frame);
  return (
    <div className="totem-frame stage-light service-screen" ref={frame}>
      <StageNav onBack={onBack} />
      <div>
        <div className="stage-step" data-speak>
          {texts.serviceStep}
        </div>
        <h1 className="stage-title">{texts.serviceTitle}</h1>
      </div>
      <div className="services-grid">
        {services.map((service) => (
          <button
            key={String(service.id)}
            type="button"
            className="service-btn"
            onClick={() => onSelect(service)}
          >
            <span className="service-badge" aria-hidden="true">{badgeLetter(service.name)}</span>
            <span className="service-title">{service.name}</span>
            {service.description ? <span className="service-subtitle">{service.description}</span> : null}
          </button>
        ))}
      </div>
    </div>
  );
}
