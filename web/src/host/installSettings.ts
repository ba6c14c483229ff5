// What the kiosk's installation tells the page: the host reads its settings
// file and places `__TURNORA_SETTINGS__` in the page before any script runs.
// Outside the host there is none, and the page keeps what it was built with.
import { offeredLanguages, type LanguageCode } from '../language/languages';

export interface InstallSettings {
  /** The central server's base URL (checked by the host). */
  serverUrl?: string;
  /** The printer to choose on the first start. */
  printer?: string;
  /** The languages the visitor is offered, Portuguese first (all of them when none are named). */
  languages?: LanguageCode[];
}

export function readInstallSettings(scope: object = window): InstallSettings {
  const raw = (scope as { __TURNORA_SETTINGS__?: unknown }).__TURNORA_SETTINGS__;
  if (raw === null || typeof raw !== 'object') return {};
  const { serverUrl, printer, languages } = raw as Record<string, unknown>;
  const settings: InstallSettings = {};
  if (typeof serverUrl === 'string' && serverUrl !== '') settings.serverUrl = serverUrl;
  if (typeof printer === 'string' && printer !== '') settings.printer = printer;
  if (Array.isArray(languages)) settings.languages = offeredLanguages(languages);
  return settings;
}
