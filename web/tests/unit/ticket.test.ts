import { describe, expect, it } from 'vitest';
import { buildPrintPayload, readIssuedTicket } from '../../src/kiosk/ticket';
import { CENTRO } from './fakes';

const workspace = CENTRO.workspace!;
const answer = {
  ticket: {
    id: 41,
    number: 7,
    label: 'P007',
    created_at: '2026-05-06T09:05:00-03:00',
    service: { name: 'Exames', color: '#6A3FB8' },
    priority: { name: 'Atendimento Prioritário' },
    extra: 'ignored',
  },
  tracking_url: 'https://queue.example.org/t/41',
};

describe('the print record', () => {
  it('maps the answer and the kiosk data, with the printer when one is stored', () => {
    expect(buildPrintPayload(readIssuedTicket(answer)!, workspace, 'EPSON TM-T20')).toEqual({
      printer_name: 'EPSON TM-T20',
      ticket_id: 41,
      ticket_number: 7,
      ticket_label: 'P007',
      service_name: 'Exames',
      service_color: '#6A3FB8',
      priority_name: 'Atendimento Prioritário',
      unit_name: 'Unidade Centro',
      workspace_name: 'Espaço Centro',
      created_at: '2026-05-06T09:05:00-03:00',
      tracking_url: 'https://queue.example.org/t/41',
    });
  });

  it('leaves out printer_name and service_color when there are none', () => {
    const plain = { ...answer, tracking_url: undefined, ticket: { ...answer.ticket, service: { name: 'Exames' } } };
    const payload = buildPrintPayload(readIssuedTicket(plain)!, workspace, null);
    expect(Object.keys(payload)).toEqual([
      'ticket_id',
      'ticket_number',
      'ticket_label',
      'service_name',
      'priority_name',
      'unit_name',
      'workspace_name',
      'created_at',
      'tracking_url',
    ]);
    expect(payload.tracking_url).toBeNull();
  });

  it('refuses a ticket without priority', () => {
    const issued = readIssuedTicket({ ...answer, ticket: { ...answer.ticket, priority: undefined } })!;
    expect(() => buildPrintPayload(issued, workspace, null)).toThrow();
  });

  it.each([['text'], [null], [{}], [{ ticket: null }], [{ ticket: { id: 1, label: 'A' } }]])(
    'does not read %j as an issued ticket',
    (body) => {
      expect(readIssuedTicket(body)).toBeNull();
    },
  );
});
