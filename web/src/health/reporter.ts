import { describeServerFailure } from '../api/client';
import type { CentralServer } from '../api/types';
import type { HealthReport, HostBridge, LogLevel } from '../host/bridge';
import { readIssuedTicket } from '../kiosk/ticket';

/**
 * Tells the host what only the page knows, for the kiosk's health record.
 * Fire and forget: nothing waits for the host, and outside the host nothing
 * is sent.
 */
export interface HealthReporter {
  /** The screen now shown; the same name twice in a row is sent once. */
  screen(name: string): void;
  serverSucceeded(): void;
  serverFailed(text: string): void;
  ticketIssued(): void;
  /** The server issued a ticket after the page had stopped waiting: a number nobody holds. */
  ticketLate(): void;
  /** The page still answers: the host's watchdog counts on hearing this every few seconds. */
  alive(): void;
  /**
   * One of the page's lines, on its console and in the kiosk's log (the
   * operator's journal); `detail` goes to the console only.
   */
  log(level: LogLevel, text: string, detail?: unknown): void;
}

export function createHealthReporter(host: HostBridge): HealthReporter {
  let lastScreen: string | null = null;
  let failing = false;
  const send = (report: HealthReport) => {
    if (!host.isInsideHost()) return;
    host.reportHealth(report).then(
      () => {
        failing = false;
      },
      (err: unknown) => {
        // Once per streak: a host without the command would otherwise fill the console.
        if (!failing) console.error('[App] report_health invoke error', err);
        failing = true;
      },
    );
  };
  return {
    screen(name) {
      if (name === lastScreen) return;
      lastScreen = name;
      send({ screen: name });
    },
    serverSucceeded: () => send({ server_ok: true }),
    serverFailed: (text) => send({ server_error: text }),
    ticketIssued: () => send({ ticket_issued: true }),
    ticketLate: () => send({ ticket_late: true }),
    alive: () => send({}),
    log(level, text, detail) {
      const write = level === 'error' ? console.error : level === 'warning' ? console.warn : console.info;
      if (detail === undefined) write(text);
      else write(text, detail);
      if (host.isInsideHost()) host.log(level, text).catch(() => {});
    },
  };
}

/**
 * The same server, whose loads of the unit's data and ticket requests report
 * their outcome. A PIN check is the operator's business and is not reported.
 */
export function withServerReports(server: CentralServer, reporter: HealthReporter): CentralServer {
  /** `request`'s outcome reported; an answer that is not `usable` counts as a failure of the server. */
  async function watched<T>(request: Promise<T>, usable: (answer: T) => boolean = () => true): Promise<T> {
    try {
      const answer = await request;
      if (usable(answer)) reporter.serverSucceeded();
      else reporter.serverFailed('resposta do servidor sem senha');
      return answer;
    } catch (failure) {
      reporter.serverFailed(describeServerFailure(failure));
      throw failure;
    }
  }
  return {
    fetchTotem: (token) => watched(server.fetchTotem(token)),
    verifyDevicePin: (token, pin) => server.verifyDevicePin(token, pin),
    createTicket: (token, serviceId, priorityId, printerName) =>
      watched(server.createTicket(token, serviceId, priorityId, printerName), (answer) => readIssuedTicket(answer) !== null),
  };
}
