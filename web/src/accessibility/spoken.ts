// What the kiosk says aloud, built from what the screens show, with the
// words of the visitor's language.
import type { Catalogue } from '../language/catalogue';

/** The words the spoken texts are made of, beside what the screens show. */
export type SpokenWords = Pick<Catalogue, 'digits' | 'ticketIs' | 'switchOn' | 'switchOff' | 'pressed'>;

/** A ticket label letter by letter and digit by digit: "PE001" → "P, E, zero, zero, um". */
export function spellLabel(label: string, digits: readonly string[]): string {
  return Array.from(label.toUpperCase())
    .filter((ch) => /[\p{L}\p{N}]/u.test(ch))
    .map((ch) => (/[0-9]/.test(ch) ? digits[Number(ch)] : ch))
    .join(', ');
}

/** "Sua senha é P, E, zero, zero, um, Emissão de Documentos". */
export function ticketSentence(label: string, serviceName: string, words: SpokenWords): string {
  const spelt = spellLabel(label, words.digits);
  return serviceName.trim() ? `${words.ticketIs} ${spelt}, ${serviceName.trim()}` : `${words.ticketIs} ${spelt}`;
}

/** Parts joined into one text to read, each ending in a pause, blanks left out. */
export function sentence(parts: Array<string | null | undefined | false>): string {
  return parts
    .map((part) => (part ? clean(part) : ''))
    .filter((part) => part !== '')
    .map((part) => (/[.!?:]$/.test(part) ? part : `${part}.`))
    .join(' ');
}

/** Drops the arrows and marks that are drawn, not said, and folds white space. */
export function clean(text: string): string {
  return text
    .replace(/\s*·\s*/g, ', ')
    .replace(/[→←⋯•]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/**
 * The name a control is read out by: its aria-label, or its visible texts
 * (each element's own text one part), leaving out what is hidden from
 * assistive technology.
 */
export function spokenName(element: Element, words: SpokenWords): string {
  const name = (element.getAttribute('aria-label') ?? visibleTexts(element)).replace(/[.\s]+$/, '');
  const state =
    element.getAttribute('role') === 'switch'
      ? element.getAttribute('aria-checked') === 'true'
        ? words.switchOn
        : words.switchOff
      : element.getAttribute('aria-pressed') === 'true'
        ? words.pressed
        : null;
  return sentence([state ? `${name}, ${state}` : name]);
}

/** The controls a screen reads out, and that take the first-touch reading. */
export const CONTROLS = 'button, [role="button"], [role="switch"], a[href]';

function visibleTexts(element: Element): string {
  const parts: string[] = [];
  const walk = (node: Node) => {
    if (node.nodeType === Node.TEXT_NODE) {
      const text = node.textContent ?? '';
      if (text.trim()) parts.push(text);
      return;
    }
    if (node instanceof Element && node.getAttribute('aria-hidden') === 'true') return;
    const before = parts.length;
    node.childNodes.forEach(walk);
    // The texts inside one element read as one phrase; sibling elements'
    // texts are separate phrases.
    if (node instanceof Element && node !== element && parts.length > before + 1) {
      parts.splice(before, parts.length - before, parts.slice(before).join(''));
    }
  };
  walk(element);
  return sentence(parts);
}

/**
 * What a screen says when it appears: its headings and the texts marked with
 * data-speak (whose value, when it has one, is said instead of the text),
 * then the name of each of its controls, in the order they are shown.
 */
export function describeScreen(frame: Element, words: SpokenWords): string {
  const outside = (element: Element) => element.parentElement?.closest('button, [data-speak]') == null;
  const texts = Array.from(frame.querySelectorAll('h1, h2, [data-speak]'))
    .filter(outside)
    .map((element) => {
      // A bare data-speak only marks the element; a value is said instead of its text.
      const value = element.getAttribute('data-speak');
      return value && value !== 'true' ? value : (element.textContent ?? '');
    });
  const controls = Array.from(frame.querySelectorAll(CONTROLS))
    .filter(outside)
    .map((control) => spokenName(control, words));
  return sentence([...texts, ...controls]);
}
