import { useLanguage } from '../language/VisitorLanguage';
import { BackArrowIcon } from './icons';
import { Wordmark } from './Wordmark';

interface StageNavProps {
  onBack: () => void;
}

/** The bar of the light stages: "Voltar" on the left, the wordmark on the right. */
export function StageNav({ onBack }: StageNavProps) {
  const { texts } = useLanguage();
  return (
    <div className="stage-nav">
      <button type="button" className="stage-back-btn" onClick={onBack}>
        <BackArrowIcon />
        {texts.back}
      </button>
      <Wordmark onBlue={false} />
    </div>
  );
}
