import type { Service } from '../api/types';
import { StageNav } from '../components/StageNav';
import { badgeLetter } from './naming';

interface ServiceScreenProps {
  services: Service[];
  onSelect: (service: Service) => void;
  onBack: () => void;
}

export function ServiceScreen({ services, onSelect, onBack }: ServiceScreenProps) {
  return (
    <div className="totem-frame stage-light">
      <StageNav onBack={onBack} />
      <div>
        <div className="stage-step">Passo 1 de 2</div>
        <h1 className="stage-title">Qual atendimento você procura?</h1>
      </div>
      <div className="services-grid">
        {services.map((service) => (
          <button
            key={String(service.id)}
            type="button"
            className="service-btn"
            onClick={() => onSelect(service)}
          >
            <span className="service-badge">{badgeLetter(service.name)}</span>
            <span className="service-title">{service.name}</span>
            {service.description ? <span className="service-subtitle">{service.description}</span> : null}
          </button>
        ))}
      </div>
    </div>
  );
}
