import type { HostBridge } from '../host/bridge';
import type { LanguageCode } from '../language/languages';

/** Reads texts aloud in the visitor's language; a new text cuts the one being read. */
export interface Speech {
  speak(text: string, language: LanguageCode): void;
  stop(): void;
}

/** The host's longest text; longer ones are cut at a word. */
export const MAX_SPOKEN_CHARS = 1000;

export function boundedText(text: string): string {
  const chars = Array.from(text);
  if (chars.length <= MAX_SPOKEN_CHARS) return text;
  const cut = chars.slice(0, MAX_SPOKEN_CHARS).join('');
  const lastSpace = cut.lastIndexOf(' ');
  return lastSpace > 0 ? cut.slice(0, lastSpace) : cut;
}

interface SpeechSynthesisScope {
  speechSynthesis?: SpeechSynthesis;
  SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance;
}

/**
 * Inside the host, the host's voice (espeak-ng); outside it, the browser's
 * speech synthesis when it has one; otherwise silence.
 */
export function createSpeech(host: HostBridge, scope: object = window): Speech {
  if (host.isInsideHost()) {
    const say = (text: string, language?: LanguageCode) => {
      host.speak(text, language).catch((err: unknown) => console.error('[App] speak invoke error', err));
    };
    return { speak: (text, language) => say(boundedText(text), language), stop: () => say('') };
  }
  const { speechSynthesis, SpeechSynthesisUtterance: Utterance } = scope as SpeechSynthesisScope;
  if (!speechSynthesis || !Utterance) return { speak() {}, stop() {} };
  return {
    speak(text, language) {
      speechSynthesis.cancel();
      const utterance = new Utterance(boundedText(text));
      utterance.lang = language;
      speechSynthesis.speak(utterance);
    },
    stop() {
      speechSynthesis.cancel();
    },
  };
}
