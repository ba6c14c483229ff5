import { useEffect, type MutableRef } from 'preact/hooks';
import { useAccessibility } from '../accessibility/AccessibilityContext';
import { describeScreen } from '../accessibility/spoken';
import { useLanguage } from '../language/VisitorLanguage';

/**
 * In accessibility mode, reads the screen in `frame` aloud when it appears,
 * when the mode is turned on, when the visitor's language changes, and
 * whenever `key` changes (a new state of the same screen).
 */
export function useScreenNarration(frame: MutableRef<HTMLElement | null>, key = ''): void {
  const { enabled, say } = useAccessibility();
  const { texts } = useLanguage();
  useEffect(() => {
    if (enabled && frame.current) say(describeScreen(frame.current, texts));
  }, [enabled, key, say, frame, texts]);
}
