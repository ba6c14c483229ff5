// What the kiosk's installation tells the page: the host reads its settings
// file and places `__TURNORA_SETTINGS__` in the page before any script runs.
// Outside the host there is none, and the page keeps what it was built with.
import { offeredLanguages, type LanguageCode } from '../language/languages';

import type { ScreenHours } from '../kiosk/screenHours';

export interface InstallSettings {
  /** The central server's base URL (checked by the host). */
  serverUrl?: string;
  /** The printer to choose on the first start. */
  printer?: string;
  /** The languages the visitor is offered, Portuguese first (all of them when none are named). */
  languages?: LanguageCode[];
  /** The hours the unit serves; outside them the kiosk rests. */
  screenHours?: ScreenHours;
}

function readScreenHours(raw: unknown): ScreenHours | undefined {
  if (raw === null || typeof raw !== 'object') return undefined;
  const { opens, closes } = raw as Record<string, unknown>;
  const minute = (value: unknown): value is number =>
    typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 24 * 60;
  if (!minute(opens) || !minute(closes) || opens % (24 * 60) === closes % (24 * 60)) return undefined;
  return { opens, closes };
}

export function readInstallSettings(scope: object = window): InstallSettings {
  const raw = (scope as { __TURNORA_SETTINGS__?: unknown }).__TURNORA_SETTINGS__;
  if (raw === null || typeof raw !== 'object') return {};
  const { serverUrl, printer, languages, screenHours } = raw as Record<string, unknown>;
  const settings: InstallSettings = {};
  if (typeof serverUrl === 'string' && serverUrl !== '') settings.serverUrl = serverUrl;
  if (typeof printer === 'string' && printer !== '') settings.printer = printer;
  if (Array.isArray(languages)) settings.languages = offeredLanguages(languages);
  const hours = readScreenHours(screenHours);
  if (hours) settings.screenHours = hours;
  return settings;
}
