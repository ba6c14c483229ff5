// The languages a visitor can choose on the welcome screen. Portuguese is the
// kiosk's own: always offered, and the one it returns to on the attract loop.

export type LanguageCode = 'pt-BR' | 'es' | 'en';

export const DEFAULT_LANGUAGE: LanguageCode = 'pt-BR';

/** Every language in the order the welcome screen offers them, each by its own name. */
export const LANGUAGES: ReadonlyArray<{ code: LanguageCode; name: string }> = [
  { code: 'pt-BR', name: 'Português' },
  { code: 'es', name: 'Español' },
  { code: 'en', name: 'English' },
];

export function isLanguageCode(value: unknown): value is LanguageCode {
  return LANGUAGES.some(({ code }) => code === value);
}

/**
 * The languages to offer from what the installation names: the known codes
 * among them, in the welcome screen's order, Portuguese always first. Nothing
 * named (or not a list) offers them all.
 */
export function offeredLanguages(named: unknown): LanguageCode[] {
  if (!Array.isArray(named)) return LANGUAGES.map(({ code }) => code);
  return LANGUAGES.map(({ code }) => code).filter((code) => code === DEFAULT_LANGUAGE || named.includes(code));
}
