// The central server's records as the kiosk reads them. Fields the kiosk does
// not use are ignored; answers are not validated here (the controller checks
// what it needs).

export type Identifier = number | string;

export interface Service {
  id: Identifier;
  name: string;
  description?: string | null;
}

export interface Priority {
  id: Identifier;
  name: string;
  description?: string | null;
}

export interface Unit {
  name: string;
  has_pin?: boolean | null;
  services: Service[];
  priorities: Priority[];
}

export interface Workspace {
  name: string;
  unit: Unit;
}

export interface TotemData {
  workspace?: Workspace | null;
}

export interface Ticket {
  id: number;
  number: number;
  label: string;
  created_at: string;
  service?: { name: string; color?: string | null } | null;
  priority?: { name: string } | null;
}

export interface TicketResponse {
  ticket?: Ticket | null;
  tracking_url?: string | null;
}

export type PinStatus = 'verified' | 'invalid' | 'rate_limited' | 'error';

export interface PinVerifyResult {
  status: PinStatus;
}

/** What the kiosk asks of the central server; injected so tests can fake it. */
export interface CentralServer {
  /** Resolves with the parsed body of a 2xx answer; rejects on any other outcome. */
  fetchTotem(token: string): Promise<unknown>;
  /** Never rejects: every failure maps to one of the statuses. */
  verifyDevicePin(token: string, pin: string): Promise<PinVerifyResult>;
  /** Resolves with the parsed body of a 2xx answer; rejects on any other outcome. */
  createTicket(
    token: string,
    serviceId: Identifier,
    priorityId: Identifier,
    printerName: string | null,
  ): Promise<unknown>;
}
