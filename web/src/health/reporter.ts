import { describeServerFailure } from '../api/client';
import type { CentralServer } from '../api/types';
import type { HealthReport, HostBridge } from '../host/bridge';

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
  };
}

/**
 * The same server, whose loads of the unit's data and ticket requests report
 * their outcome. A PIN check is the operator's business and is not reported.
 */
export function withServerReports(server: CentralServer, reporter: HealthReporter): CentralServer {
  async function watched<T>(request: Promise<T>): Promise<T> {
    try {
      const answer = await request;
      reporter.serverSucceeded();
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
      watched(server.createTicket(token, serviceId, priorityId, printerName)),
  };
}
