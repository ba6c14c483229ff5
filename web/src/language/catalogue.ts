// Each language's texts, one JSON file a language. Portuguese is the kiosk's
// own and the reference: it is part of the main script. The others are
// fetched the first time a visitor chooses them, so they cost Portuguese
// nothing.
import type { LanguageCode } from './languages';
import enFile from './catalogues/en.json?url';
import esFile from './catalogues/es.json?url';
import portuguese from './catalogues/pt-BR.json';

/** Every text a visitor meets, beside the names that come from the central server. */
export interface Catalogue {
  /** The locale the welcome screen's date is written in. */
  dateLocale: string;
  /** The accessible name of the welcome screen's choice of language. */
  languageChoice: string;

  welcomeTitle: string;
  welcomeSubtitle: string;
  start: string;
  liveUpdates: string;

  back: string;
  serviceStep: string;
  serviceTitle: string;
  /** Followed by " · " and the service chosen. */
  priorityStep: string;
  priorityTitle: string;
  priorityKind: string;
  commonKind: string;
  backToServices: string;
  ticketError: string;
  issuingTitle: string;
  issuingWait: string;

  issued: string;
  takePaper: string;
  waitForCall: string;
  /** The issued ticket's kind, followed by " · " and the service. */
  priorityTicket: string;
  commonTicket: string;
  takePaperBelow: string;
  /** While the ticket is on its way to the printer. */
  printing: string;
  /** The ticket did not print: said with the number, what to do, and the code to follow the queue. */
  printFailed: string;
  printFailedText: string;
  followByPhone: string;
  done: string;
  /** Said before the ticket's label, spelt: "Sua senha é P, E, zero, zero, um". */
  ticketIs: string;
  /** The names of the digits 0 to 9, as a label is spelt aloud. */
  digits: readonly string[];

  unavailableTitle: string;
  unavailableText: string;

  accessibility: string;
  highContrast: string;
  /** Read once the accessibility mode is on, before the screen. */
  accessibilityOn: string;
  accessibilityOff: string;
  /** The state of a switch, and of a pressed button, read after its name. */
  switchOn: string;
  switchOff: string;
  pressed: string;
}

export const ptBR: Catalogue = portuguese;

const files: Record<Exclude<LanguageCode, 'pt-BR'>, string> = { es: esFile, en: enFile };

/**
 * Whether `value` has every text the Portuguese catalogue has, none empty,
 * and ten digit names.
 */
export function isCatalogue(value: unknown): value is Catalogue {
  if (typeof value !== 'object' || value === null) return false;
  const texts = value as Record<string, unknown>;
  const filled = (text: unknown) => typeof text === 'string' && text !== '';
  return Object.entries(ptBR).every(([key, reference]) => {
    const text = texts[key];
    if (!Array.isArray(reference)) return filled(text);
    return Array.isArray(text) && text.length === reference.length && text.every(filled);
  });
}

/** The texts of `code`; fails when its file cannot be fetched or lacks a text. */
export async function loadCatalogue(code: LanguageCode): Promise<Catalogue> {
  if (code === 'pt-BR') return ptBR;
  const response = await fetch(files[code]);
  if (!response.ok) throw new Error(`${files[code]}: ${response.status}`);
  const texts: unknown = await response.json();
  if (!isCatalogue(texts)) throw new Error(`${files[code]}: not every text is there`);
  return texts;
}
