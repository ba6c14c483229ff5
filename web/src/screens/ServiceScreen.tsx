import type { Service } from '../api/types';
import { BackArrowIcon } from '../components/icons';
import { Wordmark } from '../components/Wordmark';
import { badgeLetter } from './naming';

interface ServiceScreenProps {
  services: Service[];
  onSelect: (service: Service) => void;
  onBack: () => void;
}

export function ServiceScreen({ services, onSelect, onBack }: ServiceScreenProps) {
  return (
    <div className="totem-frame stage-light">
      <div className="stage-nav">
        <button type="button" className="stage-back-btn" onClick={onBack}>
          <BackArrowIcon />
          Voltar
        </button>
        <Wordmark onBlue={false} />
      </div>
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
