import type { Ticket, TicketResponse, Workspace } from '../api/types';
import type { PrintTicketPayload } from '../host/bridge';
import type { LanguageCode } from '../language/languages';

export interface IssuedTicket {
  answer: TicketResponse;
  ticket: Ticket & { service: NonNullable<Ticket['service']> };
}

/** The answer's ticket when it has what the issued stage needs (a ticket with a service), else null. */
export function readIssuedTicket(answer: unknown): IssuedTicket | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const ticket = (answer as TicketResponse).ticket;
  if (typeof ticket !== 'object' || ticket === null) return null;
  if (typeof ticket.service !== 'object' || ticket.service === null) return null;
  return { answer: answer as TicketResponse, ticket: ticket as IssuedTicket['ticket'] };
}

/**
 * Builds the print record from the server's answer, the kiosk's own data and
 * the visitor's language (left out when not given).
 * Throws an Error when the ticket has no priority (nothing is then printed).
 */
export function buildPrintPayload(
  issued: IssuedTicket,
  workspace: Workspace,
  printerName: string | null,
  language?: LanguageCode,
): PrintTicketPayload {
  const { ticket, answer } = issued;
  if (typeof ticket.priority !== 'object' || ticket.priority === null) {
    throw new Error('a senha emitida não tem prioridade');
  }
  const color = ticket.service.color;
  return {
    ...(printerName ? { printer_name: printerName } : {}),
    ticket_id: ticket.id,
    ticket_number: ticket.number,
    ticket_label: ticket.label,
    service_name: ticket.service.name,
    ...(color != null ? { service_color: color } : {}),
    priority_name: ticket.priority.name,
    unit_name: workspace.unit.name,
    workspace_name: workspace.name,
    created_at: ticket.created_at,
    tracking_url: answer.tracking_url ?? null,
    ...(language ? { language } : {}),
  };
}
