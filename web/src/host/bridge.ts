// The page's one path to native code: the host places `__HOST_INTERNALS__` in
// the page before any script runs. Its promises reject with a plain string.
import type { LanguageCode } from '../language/languages';

export interface PrinterInfo {
  name: string;
  is_default: boolean;
}

export type PrinterState = 'ready' | 'warning' | 'unavailable';

/** Whether a ticket can be printed now, as `get_printer_status` answers. */
export interface PrinterStatus {
  /** The printer asked about, or the default destination's name. */
  name: string;
  state: PrinterState;
  /** Lower-case keywords, most serious first (`media-empty`, `offline`, ...). */
  reasons: string[];
  /** One sentence for the operator. */
  message: string;
}

/** The record `print_ticket` takes; optional keys are left out rather than sent empty. */
export interface PrintTicketPayload {
  printer_name?: string;
  ticket_id: number;
  ticket_number: number;
  ticket_label: string;
  service_name: string;
  service_color?: string;
  priority_name: string;
  unit_name: string;
  workspace_name: string;
  created_at: string;
  tracking_url: string | null;
  /** The visitor's language, for the ticket's own lines. */
  language?: LanguageCode;
}

/** What the page tells the host for its health record; every field optional. */
export interface HealthReport {
  /** The screen now shown (a-z, 0-9, - and _). */
  screen?: string;
  /** A request to the central server has just succeeded. */
  server_ok?: true;
  /** A request to the central server has just failed, in a few words. */
  server_error?: string;
  /** A ticket has just been issued to a visitor. */
  ticket_issued?: true;
  /** The server issued a ticket after the page had stopped waiting for it: a number nobody holds. */
  ticket_late?: true;
}

/** How grave a line of the page is in the kiosk's log. */
export type LogLevel = 'error' | 'warning' | 'info' | 'debug';

interface HostInternals {
  invoke(cmd: string, args?: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

/** Native commands as the page uses them; every rejection is a plain string. */
export interface HostBridge {
  isInsideHost(): boolean;
  getPrinters(): Promise<PrinterInfo[]>;
  /** The chosen printer's status; null asks about the default destination. */
  getPrinterStatus(printerName: string | null): Promise<PrinterStatus>;
  printTicket(payload: PrintTicketPayload): Promise<void>;
  getTotemToken(): Promise<string | null>;
  saveTotemToken(token: string): Promise<void>;
  removeTotemToken(): Promise<void>;
  /**
   * Starts reading `text` aloud in `language` (the host's default, Portuguese,
   * when left out) and resolves at once; an empty text stops the reading.
   */
  speak(text: string, language?: LanguageCode): Promise<void>;
  reportHealth(report: HealthReport): Promise<void>;
  /** Writes one of the page's lines to the kiosk's log. */
  log(level: LogLevel, text: string): Promise<void>;
  /** The modules of `text`'s QR code as the ticket prints it: one string of '0' and '1' a row. */
  qrCode(text: string): Promise<string[]>;
}

export const NOT_INSIDE_HOST = 'a página não está rodando dentro do host';

/** Turns whatever a failed call gave into the failure text. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

const PRINTER_STATES: readonly string[] = ['ready', 'warning', 'unavailable'];

function isPrinterStatus(value: unknown): value is PrinterStatus {
  if (typeof value !== 'object' || value === null) return false;
  const status = value as Record<string, unknown>;
  return (
    typeof status.name === 'string' &&
    typeof status.state === 'string' &&
    PRINTER_STATES.includes(status.state) &&
    Array.isArray(status.reasons) &&
    status.reasons.every((reason) => typeof reason === 'string') &&
    typeof status.message === 'string'
  );
}

export function createHostBridge(scope: object = window): HostBridge {
  const isInsideHost = () => '__HOST_INTERNALS__' in scope;

  async function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    if (!isInsideHost()) throw NOT_INSIDE_HOST;
    const internals = (scope as { __HOST_INTERNALS__: HostInternals }).__HOST_INTERNALS__;
    try {
      return await internals.invoke(cmd, args);
    } catch (failure) {
      throw failureText(failure);
    }
  }

  return {
    isInsideHost,
    async getPrinters() {
      const list = await invoke('get_printers');
      if (!Array.isArray(list)) throw 'resposta inválida de get_printers';
      return list as PrinterInfo[];
    },
    async getPrinterStatus(printerName) {
      const status = await invoke('get_printer_status', printerName === null ? {} : { printer_name: printerName });
      if (!isPrinterStatus(status)) throw 'resposta inválida de get_printer_status';
      return status;
    },
    async printTicket(payload) {
      await invoke('print_ticket', { payload });
    },
    async getTotemToken() {
      const token = await invoke('get_totem_token');
      return typeof token === 'string' ? token : null;
    },
    async saveTotemToken(token) {
      await invoke('save_totem_token', { token });
    },
    async removeTotemToken() {
      await invoke('remove_totem_token');
    },
    async speak(text, language) {
      await invoke('speak', language ? { text, language } : { text });
    },
    async reportHealth(report) {
      await invoke('report_health', { ...report });
    },
    async log(level, text) {
      await invoke('log', { level, text });
    },
    async qrCode(text) {
      const rows = await invoke('qr_code', { text });
      if (!Array.isArray(rows) || !rows.every((row) => typeof row === 'string')) throw 'resposta inválida de qr_code';
      return rows as string[];
    },
  };
}
