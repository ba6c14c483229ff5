import { act } from '@testing-library/preact';
import userEvent from '@testing-library/user-event';
import { vi } from 'vitest';
import type { Speech } from '../../src/accessibility/speech';
import type { CentralServer, TotemData } from '../../src/api/types';
import type { HealthReport, HostBridge, PrinterStatus } from '../../src/host/bridge';
import { createSettings } from '../../src/settings';
import type { KioskServices } from '../../src/services';

/** Any method the test did not hand in fails loudly when called. */
function strict<T extends object>(name: string, given: Partial<T>): T {
  return new Proxy(given, {
    get(target, key) {
      if (key in target) return target[key as keyof T];
      if (key === 'then') return undefined;
      return () => {
        throw new Error(`unexpected call ${name}.${String(key)}`);
      };
    },
  }) as T;
}

export function fakeServer(given: Partial<CentralServer> = {}): CentralServer {
  return strict('server', given);
}

/** A printer status as the host answers it. */
export function printerStatus(state: PrinterStatus['state'], name = 'EPSON TM-T20', reasons: string[] = []): PrinterStatus {
  const messages = {
    ready: `A impressora ${name} está pronta.`,
    warning: `O papel da impressora ${name} está acabando: tenha uma bobina nova à mão.`,
    unavailable: `A impressora ${name} está sem papel: coloque uma bobina nova.`,
  };
  return { name, state, reasons, message: messages[state] };
}

/**
 * A host with the bridge present; token operations keep one token in memory,
 * and every printer is ready.
 */
export function fakeHost(given: Partial<HostBridge> = {}, storedToken: string | null = null) {
  const calls: Array<[string, unknown?]> = [];
  const reports: HealthReport[] = [];
  let token = storedToken;
  const host = strict<HostBridge>('host', {
    isInsideHost: () => true,
    getPrinterStatus: vi.fn(async (name: string | null) => printerStatus('ready', name ?? 'Padrão')),
    getTotemToken: vi.fn(async () => token),
    saveTotemToken: vi.fn(async (t: string) => {
      calls.push(['save_totem_token', t]);
      token = t;
    }),
    removeTotemToken: vi.fn(async () => {
      calls.push(['remove_totem_token']);
      token = null;
    }),
    reportHealth: vi.fn(async (report: HealthReport) => {
      reports.push(report);
    }),
    log: vi.fn(async () => {}),
    qrCode: vi.fn(async () => ['1110111', '1010101', '1110111']),
    ...given,
  });
  return { host, calls, reports, storedToken: () => token };
}

/** Speech that keeps what it was asked to say, and in which language (`said` and `languages` in step). */
export function fakeSpeech() {
  const said: string[] = [];
  const languages: Array<string | null> = [];
  const speech: Speech = {
    speak: (text, language) => {
      said.push(text);
      languages.push(language);
    },
    stop: () => {
      said.push('');
      languages.push(null);
    },
  };
  return { speech, said, languages };
}

export function services(server: CentralServer, host: HostBridge, speech: Speech = fakeSpeech().speech): KioskServices {
  return { server, host, settings: createSettings(localStorage), speech };
}

export const CENTRO: TotemData = {
  workspace: {
    name: 'Espaço Centro',
    unit: {
      name: 'Unidade Centro',
      has_pin: true,
      services: [
        { id: 1, name: 'Atendimento Geral', description: 'Cadastro e informações' },
        { id: 'exm', name: '  exames', description: '' },
      ],
      priorities: [
        { id: 10, name: 'Comum', description: 'Ordem de chegada' },
        { id: 11, name: 'Atendimento Prioritário' },
      ],
    },
  },
};

export const NORTE: TotemData = {
  workspace: { ...CENTRO.workspace!, unit: { ...CENTRO.workspace!.unit, name: 'Unidade Norte', has_pin: false } },
};

/** Lets pending promises settle and effects run, without moving the clock. */
export async function settle(): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

export async function advance(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

export function user() {
  return userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
}

/** A promise the test settles by hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
