import { useAccessibility } from '../accessibility/AccessibilityContext';
import { useLanguage } from '../language/VisitorLanguage';
import { AccessibilityIcon } from './icons';

/**
 * The welcome screen's accessibility button, which turns speech and the
 * first-touch reading on and off, and, while the mode is on, the switch for
 * high contrast and large text.
 */
export function AccessibilityControls() {
  const { enabled, highContrast, setEnabled, setHighContrast } = useAccessibility();
  const { texts } = useLanguage();
  return (
    <div className="a11y-controls">
      <button
        type="button"
        className={enabled ? 'a11y-btn active' : 'a11y-btn'}
        aria-pressed={enabled ? 'true' : 'false'}
        onClick={() => setEnabled(!enabled)}
      >
        <AccessibilityIcon />
        {texts.accessibility}
      </button>
      {enabled && (
        <button
          type="button"
          role="switch"
          className="a11y-switch"
          aria-checked={highContrast ? 'true' : 'false'}
          onClick={() => setHighContrast(!highContrast)}
        >
          <span className="a11y-switch-track" aria-hidden="true">
            <span className="a11y-switch-thumb" />
          </span>
          {texts.highContrast}
        </button>
      )}
    </div>
  );
}
