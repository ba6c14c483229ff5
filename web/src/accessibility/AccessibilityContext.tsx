import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { isLanguageCode, type LanguageCode } from '../language/languages';
import { useLanguage } from '../language/VisitorLanguage';
import { useServices } from '../services';
import { installKeypadNavigation } from './keypad';
import { CONTROLS, spokenName, type SpokenWords } from './spoken';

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
  const { code: language, texts } = useLanguage();
  const [enabled, setEnabledState] = useState(false);
  const [highContrast, setHighContrast] = useState(false);
  const [announcement, setAnnouncement] = useState('');
  // The language the mode's introduction was last read in since it was
  // turned on: a visitor who changes language hears it again in theirs.
  const introReadIn = useRef<LanguageCode | null>(null);

  const setEnabled = useCallback(
    (on: boolean) => {
      introReadIn.current = null;
      setEnabledState(on);
      if (!on) speech.speak(texts.accessibilityOff, language);
    },
    [speech, texts, language],
  );

  const say = useCallback(
    (text: string) => {
      if (!enabled) return;
      const intro = introReadIn.current === language ? '' : `${texts.accessibilityOn} `;
      introReadIn.current = language;
      speech.speak(intro + text, language);
    },
    [enabled, speech, texts, language],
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
    return installTouchToHear(document, texts, language, (text, spokenIn) => speech.speak(text, spokenIn));
  }, [enabled, speech, texts, language]);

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
 * acts at once, and moving the focus reads the control, in the language it
 * is written in (a language's own name in that language). Gives the undo.
 */
function installTouchToHear(
  doc: Document,
  words: SpokenWords,
  language: LanguageCode,
  speak: (text: string, language: LanguageCode) => void,
): () => void {
  let armed: Element | null = null;
  const read = (control: Element) => {
    const written = control.closest('[lang]')?.getAttribute('lang');
    speak(spokenName(control, words), isLanguageCode(written) ? written : language);
  };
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
    read(control);
  };
  const onFocus = (event: FocusEvent) => {
    const control = controlOf(event.target);
    // A focus that comes with a touch is read by the touch itself.
    if (control && control !== armed && control.matches(':focus-visible')) read(control);
  };
  doc.addEventListener('click', onClick, { capture: true });
  doc.addEventListener('focusin', onFocus);
  return () => {
    doc.removeEventListener('click', onClick, { capture: true });
    doc.removeEventListener('focusin', onFocus);
  };
}
