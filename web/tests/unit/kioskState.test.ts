import { describe, expect, it } from 'vitest';
import type { Priority, Service } from '../../src/api/types';
import type { PrinterStatus } from '../../src/host/bridge';
import { chooseView, initialState, kioskReducer, type KioskAction, type KioskState } from '../../src/kiosk/state';
import { CENTRO, NORTE } from './fakes';

const ready: KioskState = { ...initialState(true), isReadingToken: false, token: 'tok', totemData: CENTRO };
const service: Service = { id: 1, name: 'Atendimento Geral' };
const priority: Priority = { id: 10, name: 'Comum' };

describe('which screen shows', () => {
  it.each<[string, Partial<KioskState>, string]>([
    ['token being read', { isReadingToken: true, token: 'tok', loadError: 'x' }, 'loading'],
    ['no token', { token: '', isLoadingTotem: true }, 'setup'],
    ['load running', { isLoadingTotem: true, loadError: 'x' }, 'loading'],
    ['load failed', { loadError: 'Não foi possível carregar os dados do totem. Verifique a conexão.' }, 'error:Não foi possível carregar os dados do totem. Verifique a conexão.'],
    ['no data', { totemData: null }, 'error:Dados do totem inválidos. Refaça a configuração.'],
    ['text body', { totemData: '<html>' }, 'error:Dados do totem inválidos. Refaça a configuração.'],
    ['no workspace', { totemData: { other: 1 } }, 'error:Dados do totem inválidos. Refaça a configuração.'],
    ['workspace without unit', { totemData: { workspace: { name: 'w' } } }, 'error:Dados do totem inválidos. Refaça a configuração.'],
    ['unit without priorities', { totemData: { workspace: { name: 'w', unit: { name: 'u', services: [] } } } }, 'error:Dados do totem inválidos. Refaça a configuração.'],
    ['usable data', {}, 'kiosk'],
  ])('%s', (_name, patch, expected) => {
    const view = chooseView({ ...ready, ...patch });
    expect(view.kind === 'error' ? `error:${view.message}` : view.kind).toBe(expected);
  });
});

function run(state: KioskState, ...actions: KioskAction[]): KioskState {
  return actions.reduce(kioskReducer, state);
}

describe('events', () => {
  it('walks a flow and returns to welcome, keeping the overlays and flags', () => {
    const issued = run(
      { ...ready, pinOpen: false, menuOpen: true },
      { type: 'started' },
      { type: 'serviceSelected', service },
      { type: 'issueStarted', priority },
      { type: 'issueSucceeded', flow: ready.flow, label: 'A001', color: '#1247B0', trackingUrl: null },
    );
    expect(issued).toMatchObject({
      stage: 'success',
      ticketLabel: 'A001',
      serviceColor: '#1247B0',
      isIssuing: false,
      selectedService: service,
      selectedPriority: priority,
    });
    const back = run(issued, { type: 'returnedToWelcome' });
    expect(back).toMatchObject({
      stage: 'welcome',
      selectedService: null,
      selectedPriority: null,
      ticketLabel: '',
      serviceColor: '',
      ticketError: '',
      menuOpen: true,
      printerConfirmed: true,
    });
  });

  it('keeps the service and the error when going back from the priority choice', () => {
    const failed = run(
      ready,
      { type: 'started' },
      { type: 'serviceSelected', service },
      { type: 'issueStarted', priority },
      { type: 'issueFailed', flow: ready.flow },
      { type: 'priorityBack' },
    );
    expect(failed).toMatchObject({
      stage: 'service',
      selectedService: service,
      ticketError: 'Não foi possível gerar a senha. Tente novamente.',
      isIssuing: false,
    });
  });

  it('does not let an answer for an abandoned flow change the new one', () => {
    const waiting = run(ready, { type: 'started' }, { type: 'serviceSelected', service }, { type: 'issueStarted', priority });
    const idle = run(waiting, { type: 'idleTimeout' });
    expect(idle).toMatchObject({ showAttract: true, stage: 'welcome', isIssuing: true });
    expect(run(idle, { type: 'issueSucceeded', flow: waiting.flow, label: 'A1', color: '', trackingUrl: null })).toMatchObject({
      stage: 'welcome',
      ticketLabel: '',
      isIssuing: false,
    });
    expect(run(idle, { type: 'issueFailed', flow: waiting.flow })).toMatchObject({ ticketError: '', isIssuing: false });
  });

  it.each<[string, KioskState, Partial<KioskState>]>([
    ['closed menu, unit with PIN', ready, { pinOpen: true, menuOpen: false }],
    ['closed menu, unit without PIN', { ...ready, totemData: NORTE }, { pinOpen: false, menuOpen: true }],
    ['open menu', { ...ready, menuOpen: true }, { pinOpen: false, menuOpen: false }],
  ])('menu toggle: %s', (_name, state, expected) => {
    expect(run(state, { type: 'menuToggled' })).toMatchObject(expected);
  });

  it('handles the operator actions', () => {
    expect(run({ ...ready, pinOpen: true }, { type: 'pinVerified' })).toMatchObject({ pinOpen: false, menuOpen: true });
    expect(run({ ...ready, pinOpen: true }, { type: 'pinCancelled' })).toMatchObject({ pinOpen: false, menuOpen: false });
    expect(run({ ...ready, menuOpen: true }, { type: 'menuChangePrinter' })).toMatchObject({
      printerConfirmed: false,
      menuOpen: false,
    });
    expect(run({ ...ready, printerConfirmed: false }, { type: 'printerConfirmed' }).printerConfirmed).toBe(true);
    const changed = run({ ...ready, menuOpen: true, showAttract: true, stage: 'service' }, { type: 'menuChangeToken' });
    expect(changed).toMatchObject({ token: '', totemData: null, showAttract: false, menuOpen: false, stage: 'welcome' });
    expect(chooseView(changed).kind).toBe('setup');
    const reset = run({ ...ready, loadError: 'x' }, { type: 'tokenReset' });
    expect(reset).toMatchObject({ token: '', totemData: null, loadError: '' });
  });

  it('loads: success shows the attract loop, failure keeps the old data', () => {
    const loading = run(ready, { type: 'loadStarted' });
    expect(loading).toMatchObject({ isLoadingTotem: true, loadError: '' });
    const seq = loading.loadSeq;
    expect(run(loading, { type: 'loadSucceeded', seq, data: NORTE, at: 7 })).toMatchObject({
      isLoadingTotem: false,
      showAttract: true,
      totemData: NORTE,
      loadedAt: 7,
    });
    expect(run(loading, { type: 'loadFailed', seq, slowRetry: true })).toMatchObject({
      isLoadingTotem: false,
      totemData: CENTRO,
      loadError: 'Não foi possível carregar os dados do totem. Verifique a conexão.',
      slowRetry: true,
    });
  });

  it('retries behind the error screen, and only the latest load counts', () => {
    const failed = run(ready, { type: 'loadStarted' });
    const onError = run(failed, { type: 'loadFailed', seq: failed.loadSeq, slowRetry: false });
    const retrying = run(onError, { type: 'retryStarted' });
    expect(retrying.isRetrying).toBe(true);
    expect(chooseView(retrying).kind).toBe('error');
    // "Tentar novamente" while the automatic try still runs: that try's outcome no longer counts
    const again = run(retrying, { type: 'loadStarted' });
    const stale = run(again, { type: 'loadFailed', seq: retrying.loadSeq, slowRetry: false });
    expect(chooseView(stale).kind).toBe('loading');
    expect(run(again, { type: 'loadSucceeded', seq: again.loadSeq, data: NORTE, at: 1 })).toMatchObject({
      loadError: '',
      isRetrying: false,
      totemData: NORTE,
    });
    const forgotten = run(retrying, { type: 'tokenReset' });
    expect(run(forgotten, { type: 'loadSucceeded', seq: retrying.loadSeq, data: NORTE, at: 1 }).totemData).toBeNull();
  });

  it('applies refreshed data on the attract loop, else keeps it for the next visitor', () => {
    const onLoop = { ...ready, showAttract: true };
    expect(run(onLoop, { type: 'refreshSucceeded', token: 'tok', data: NORTE, at: 5 })).toMatchObject({
      totemData: NORTE,
      loadedAt: 5,
      pendingData: null,
    });
    const serving = run({ ...ready, stage: 'service' }, { type: 'refreshSucceeded', token: 'tok', data: NORTE, at: 5 });
    expect(serving).toMatchObject({ totemData: CENTRO, pendingData: NORTE, loadedAt: 5 });
    expect(run(serving, { type: 'idleTimeout' })).toMatchObject({ totemData: NORTE, pendingData: null, showAttract: true });
    expect(run(onLoop, { type: 'refreshSucceeded', token: 'other', data: NORTE, at: 5 }).totemData).toBe(CENTRO);
  });

  it('keeps the state itself when a printer check finds the printer as it was', () => {
    const status = (): PrinterStatus => ({ name: 'Recibo', state: 'ready', reasons: [], message: 'Pronta.' });
    const checked = run(ready, { type: 'printerChecked', status: status() });
    expect(run(checked, { type: 'printerChecked', status: status() })).toBe(checked);
    const nearEnd: PrinterStatus = { ...status(), state: 'warning', reasons: ['media-low'], message: 'Papel acabando.' };
    expect(run(checked, { type: 'printerChecked', status: nearEnd }).printerStatus).toEqual(nearEnd);
  });
});
