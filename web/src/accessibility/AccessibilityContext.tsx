import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useServices } from '../services';
import { installKeypadNavigation } from './keypad';
import { CONTROLS, spokenName } from './spoken';

export interface Accessibility {
  /** Accessibility mode: speech, and each choice read on the first touch. */
  enabled: boolean;
  /** High contrast and large text. */
  highContrast: boolean;
  setEnabled(on: boolean): void;
  setHighContrast(on: boolean): void;
  /** Reads `text` aloud while the mode is on. */
  say(text: string): void;
  /** Puts `text` in the page's live region, for assistive technology. */
  announce(text: string): void;
}

const INTRO =
  'Modo de acessibilidade ativado. Cada opção é lida ao primeiro toque; toque de novo para escolher. ' +
  'Também é possível usar o teclado: Tab e setas para mudar de opção, Enter para escolher.';

// The operator's corner keeps plain touches: it is not for visitors.
const OPERATOR_AREAS = '.top-menu, .pin-overlay, .printer-modal-overlay';

const AccessibilityContext = createContext<Accessibility | null>(null);

export function useAccessibility(): Accessibility {
  const value = useContext(AccessibilityContext);
  if (!value) throw new Error('useAccessibility outside AccessibilityProvider');
  return value;
}

interface AccessibilityProviderProps {
  /** The attract loop is showing: the mode ends. */
  attractShown: boolean;
  children: ComponentChildren;
}

/** Holds the accessibility mode of the kiosk view; the attract loop ends it. */
export function AccessibilityProvider({ attractShown, children }: AccessibilityProviderProps) {
  const { speech } = useServices();
  const [enabled, setEnabledState] = useState(false);
  const [highContrast, setHighContrast] = useState(false);
  const [announcement, setAnnouncement] = useState('');
  const introPending = useRef(false);

  const setEnabled = useCallback(
    (on: boolean) => {
      introPending.current = on;
      setEnabledState(on);
      if (!on) speech.speak('Modo de acessibilidade desativado.');
    },
    [speech],
  );

  const say = useCallback(
    (text: string) => {
      if (!enabled) return;
      const intro = introPending.current ? `${INTRO} ` : '';
      introPending.current = false;
      speech.speak(intro + text);
    },
    [enabled, speech],
  );

  useEffect(() => {
    if (!attractShown) return;
    setEnabledState((was) => {
      if (was) speech.stop();
      return false;
    });
    setHighContrast(false);
    setAnnouncement('');
  }, [attractShown, speech]);

  useEffect(() => {
    document.documentElement.classList.toggle('a11y-contrast', highContrast);
    return () => document.documentElement.classList.remove('a11y-contrast');
  }, [highContrast]);

  useEffect(() => installKeypadNavigation(document), []);

  useEffect(() => {
    if (!enabled) return undefined;
    return installTouchToHear(document, (text) => speech.speak(text));
  }, [enabled, speech]);

  const value = useMemo<Accessibility>(
    () => ({ enabled, highContrast, setEnabled, setHighContrast, say, announce: setAnnouncement }),
    [enabled, highContrast, setEnabled, say],
  );

  return (
    <AccessibilityContext.Provider value={value}>
      {children}
      <div className="visually-hidden" role="status" aria-live="polite">
        {announcement}
      </div>
    </AccessibilityContext.Provider>
  );
}

/**
 * The first touch on a control reads it out instead of acting; a second
 * touch on the same control acts. Keyboard activation (a click of detail 0)
 * acts at once, and moving the focus reads the control. Gives the undo.
 */
function installTouchToHear(doc: Document, read: (text: string) => void): () => void {
  let armed: Element | null = null;
  const controlOf = (target: EventTarget | null) => {
    const control = target instanceof Element ? target.closest(CONTROLS) : null;
    return control && !control.closest(OPERATOR_AREAS) ? control : null;
  };
  const onClick = (event: MouseEvent) => {
    const control = controlOf(event.target);
    if (!control || event.detail === 0) return;
    if (control === armed) {
      armed = null;
      return;
    }
    armed = control;
    event.preventDefault();
    event.stopPropagation();
    read(spokenName(control));
  };
  const onFocus = (event: FocusEvent) => {
    const control = controlOf(event.target);
    // A focus that comes with a touch is read by the touch itself.
    if (control && control !== armed && control.matches(':focus-visible')) read(spokenName(control));
  };
  doc.addEventListener('click', onClick, { capture: true });
  doc.addEventListener('focusin', onFocus);
  return () => {
    doc.removeEventListener('click', onClick, { capture: true });
    doc.removeEventListener('focusin', onFocus);
  };
}
