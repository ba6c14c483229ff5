import { useRef } from 'preact/hooks';
import type { Priority } from '../api/types';
import { BackToServicesIcon } from '../components/icons';
import { StageNav } from '../components/StageNav';
import { useScreenNarration } from '../hooks/useScreenNarration';
import { useLanguage } from '../language/VisitorLanguage';
import { isPriorityName } from './naming';

interface PriorityScreenProps {
  priorities: Priority[];
  serviceName: string;
  loading: boolean;
  error: string;
  onSelect: (priority: Priority) => void;
  onBack: () => void;
}

export function PriorityScreen({ priorities, serviceName, loading, error, onSelect, onBack }: PriorityScreenProps) {
  const { texts } = useLanguage();
  const frame = useRef<HTMLDivElement>(null);
  useScreenNarration(frame, loading ? 'loading' : `choices ${error}`);
  if (loading) {
    return (
      <div className="totem-frame stage-light" ref={frame}>
        <div className="ticket-loading-state">
          <div className="spinner" />
          <h1 className="stage-title" style={{ fontSize: 'var(--fs-display-md)' }}>
            {texts.issuingTitle}
          </h1>
          <p className="stage-desc" data-speak>
            {texts.issuingWait}
          </p>
        </div>
      </div>
    );
  }
  return (
    <div className="totem-frame stage-light priority-screen" ref={frame}>
      <StageNav onBack={onBack} />
      <div>
        <div className="stage-step" data-speak>
          {texts.priorityStep} · {serviceName}
        </div>
        <h1 className="stage-title">{texts.priorityTitle}</h1>
      </div>
      <div className="priorities-container">
        {priorities.map((priority) => {
          const priorityKind = isPriorityName(priority.name);
          return (
            <button
              key={String(priority.id)}
              type="button"
              className={priorityKind ? 'priority-btn is-priority' : 'priority-btn'}
              onClick={() => onSelect(priority)}
            >
              <span className="priority-kind">{priorityKind ? texts.priorityKind : texts.commonKind}</span>
              <span className="priority-title">{priority.name}</span>
              {priority.description ? <span className="priority-desc">{priority.description}</span> : null}
            </button>
          );
        })}
      </div>
      {error && (
        <p className="ticket-error" role="alert" data-speak>
          {error}
        </p>
      )}
      <div className="bottom-actions">
        <button type="button" className="back-btn-bottom" onClick={onBack}>
          <BackToServicesIcon />
          {texts.backToServices}
        </button>
      </div>
    </div>
  );
}
