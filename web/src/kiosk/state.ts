import type { Priority, Service, Workspace } from '../api/types';
import type { PrinterStatus } from '../host/bridge';
import { ptBR } from '../language/catalogue';

export type Stage = 'welcome' | 'service' | 'priority' | 'success';

/** Where the issued ticket's paper stands: on its way, taken by the printer, or not printed. */
export type PrintOutcome = 'printing' | 'printed' | 'failed';

export interface KioskState {
  isReadingToken: boolean;
  token: string;
  /** The kiosk's data as the server gave it; null when none is held. */
  totemData: unknown;
  isLoadingTotem: boolean;
  loadError: string;
  showAttract: boolean;
  stage: Stage;
  selectedService: Service | null;
  selectedPriority: Priority | null;
  ticketLabel: string;
  serviceColor: string;
  /** The issued ticket's tracking address, for its code on screen when the paper fails; null when none. */
  trackingUrl: string | null;
  printOutcome: PrintOutcome;
  isIssuing: boolean;
  ticketError: string;
  printerConfirmed: boolean;
  menuOpen: boolean;
  pinOpen: boolean;
  /** Counts returns to welcome, so an answer for an abandoned flow can be told apart. */
  flow: number;
  /** Counts loads of the unit's data and token changes: only the latest load's outcome counts. */
  loadSeq: number;
  /** An automatic retry runs behind the load-error screen. */
  isRetrying: boolean;
  /** The last load failed because the server does not know the token: retry at the slowest pace. */
  slowRetry: boolean;
  /** When the data in use was loaded (ms since the epoch); 0 before the first load. */
  loadedAt: number;
  /** Fresh data that waits for the next visitor (the attract loop); null when none. */
  pendingData: unknown;
  /** The chosen printer's last known status; null until the host has told (never outside it). */
  printerStatus: PrinterStatus | null;
  /** The chosen printer cannot print: the visitor sees the unavailable screen instead of the stages. */
  printerUnavailable: boolean;
}

export const LOAD_ERROR_TEXT = 'Não foi possível carregar os dados do totem. Verifique a conexão.';
export const INVALID_DATA_TEXT = 'Dados do totem inválidos. Refaça a configuração.';
/** Kept in Portuguese; the priority choice screen shows it in the visitor's language. */
export const TICKET_ERROR_TEXT = ptBR.ticketError;

export function initialState(printerConfirmed: boolean): KioskState {
  return {
    isReadingToken: true,
    token: '',
    totemData: null,
    isLoadingTotem: false,
    loadError: '',
    showAttract: false,
    stage: 'welcome',
    selectedService: null,
    selectedPriority: null,
    ticketLabel: '',
    serviceColor: '',
    trackingUrl: null,
    printOutcome: 'printing',
    isIssuing: false,
    ticketError: '',
    printerConfirmed,
    menuOpen: false,
    pinOpen: false,
    flow: 0,
    loadSeq: 0,
    isRetrying: false,
    slowRetry: false,
    loadedAt: 0,
    pendingData: null,
    printerStatus: null,
    printerUnavailable: false,
  };
}

export type KioskAction =
  | { type: 'tokenRead'; token: string | null }
  | { type: 'loadStarted' }
  | { type: 'retryStarted' }
  | { type: 'loadSucceeded'; seq: number; data: unknown; at: number }
  | { type: 'loadFailed'; seq: number; slowRetry: boolean }
  | { type: 'refreshSucceeded'; token: string; data: unknown; at: number }
  | { type: 'tokenAccepted'; token: string; data: unknown; at: number }
  | { type: 'tokenReset' }
  | { type: 'menuChangeToken' }
  | { type: 'started' }
  | { type: 'serviceSelected'; service: Service }
  | { type: 'serviceBack' }
  | { type: 'priorityBack' }
  | { type: 'issueStarted'; priority: Priority }
  | { type: 'issueSucceeded'; flow: number; label: string; color: string; trackingUrl: string | null }
  | { type: 'printFinished'; flow: number; printed: boolean }
  | { type: 'issueFailed'; flow: number }
  | { type: 'returnedToWelcome' }
  | { type: 'attractDismissed' }
  | { type: 'activity' }
  | { type: 'idleTimeout' }
  | { type: 'menuToggled' }
  | { type: 'pinVerified' }
  | { type: 'pinCancelled' }
  | { type: 'menuChangePrinter' }
  | { type: 'printerConfirmed' }
  | { type: 'printerChecked'; status: PrinterStatus };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The workspace when the kiosk's data can drive the stages (a unit with a name
 * and lists of services and priorities), else null.
 */
export function usableWorkspace(totemData: unknown): Workspace | null {
  if (!isRecord(totemData)) return null;
  const workspace = totemData.workspace;
  if (!isRecord(workspace) || !isRecord(workspace.unit)) return null;
  const unit = workspace.unit;
  if (!Array.isArray(unit.services) || !Array.isArray(unit.priorities)) return null;
  return workspace as unknown as Workspace;
}

export type View =
  | { kind: 'loading' }
  | { kind: 'setup' }
  | { kind: 'error'; message: string }
  | { kind: 'kiosk'; workspace: Workspace };

/** Which screen shows, tested in order. */
export function chooseView(state: KioskState): View {
  if (state.isReadingToken) return { kind: 'loading' };
  if (state.token === '') return { kind: 'setup' };
  if (state.isLoadingTotem) return { kind: 'loading' };
  if (state.loadError !== '') return { kind: 'error', message: state.loadError };
  const workspace = usableWorkspace(state.totemData);
  if (!workspace) return { kind: 'error', message: INVALID_DATA_TEXT };
  return { kind: 'kiosk', workspace };
}

/**
 * The screen now shown, by the names the host's health record uses:
 * loading, setup, error, closed (outside the unit's hours), printer_choice
 * (the modal covers the stages), attract, unavailable (the printer cannot
 * print), or the stage.
 */
export function screenName(state: KioskState, view: View, resting: boolean): string {
  if (view.kind !== 'kiosk') return view.kind;
  if (resting) return 'closed';
  if (!state.printerConfirmed) return 'printer_choice';
  if (state.showAttract) return 'attract';
  return state.printerUnavailable ? 'unavailable' : state.stage;
}

function returnToWelcome(state: KioskState): KioskState {
  return {
    ...state,
    stage: 'welcome',
    selectedService: null,
    selectedPriority: null,
    ticketLabel: '',
    serviceColor: '',
    trackingUrl: null,
    ticketError: '',
    flow: state.flow + 1,
  };
}

function forgetToken(state: KioskState): KioskState {
  return returnToWelcome({
    ...state,
    token: '',
    totemData: null,
    loadError: '',
    isRetrying: false,
    pendingData: null,
    loadSeq: state.loadSeq + 1,
  });
}

/** The attract loop comes up: data refreshed while a visitor was served takes effect now. */
function showAttract(state: KioskState): KioskState {
  if (state.pendingData === null) return { ...state, showAttract: true };
  return { ...state, showAttract: true, totemData: state.pendingData, pendingData: null };
}

/**
 * A printer that cannot print takes the visitor's flow away (no ticket may be
 * issued); one that can again brings the kiosk back to the attract loop.
 */
function printerChecked(state: KioskState, status: PrinterStatus): KioskState {
  const unavailable = status.state === 'unavailable';
  if (unavailable && !state.printerUnavailable) {
    return { ...returnToWelcome(state), printerStatus: status, printerUnavailable: true, isIssuing: false };
  }
  if (!unavailable && state.printerUnavailable) {
    return { ...returnToWelcome(state), printerStatus: status, printerUnavailable: false, showAttract: true };
  }
  // A check that finds the printer as it was changes nothing, so the kiosk is not drawn again for it.
  if (state.printerStatus !== null && sameStatus(state.printerStatus, status)) return state;
  return { ...state, printerStatus: status };
}

function sameStatus(a: PrinterStatus, b: PrinterStatus): boolean {
  return (
    a.name === b.name &&
    a.state === b.state &&
    a.message === b.message &&
    a.reasons.length === b.reasons.length &&
    a.reasons.every((reason, index) => reason === b.reasons[index])
  );
}

export function kioskReducer(state: KioskState, action: KioskAction): KioskState {
  switch (action.type) {
    case 'tokenRead':
      return { ...state, isReadingToken: false, token: action.token ?? '' };
    case 'loadStarted':
      return { ...state, isLoadingTotem: true, loadError: '', isRetrying: false, loadSeq: state.loadSeq + 1 };
    case 'retryStarted':
      return { ...state, isRetrying: true, loadSeq: state.loadSeq + 1 };
    case 'loadSucceeded':
      if (action.seq !== state.loadSeq) return state;
      return {
        ...state,
        totemData: action.data,
        showAttract: true,
        isLoadingTotem: false,
        isRetrying: false,
        loadError: '',
        loadedAt: action.at,
        pendingData: null,
      };
    case 'loadFailed':
      if (action.seq !== state.loadSeq) return state;
      return { ...state, loadError: LOAD_ERROR_TEXT, isLoadingTotem: false, isRetrying: false, slowRetry: action.slowRetry };
    case 'refreshSucceeded':
      if (action.token !== state.token) return state;
      if (state.showAttract) return { ...state, totemData: action.data, pendingData: null, loadedAt: action.at };
      return { ...state, pendingData: action.data, loadedAt: action.at };
    case 'tokenAccepted':
      return {
        ...state,
        token: action.token,
        totemData: action.data,
        showAttract: true,
        loadedAt: action.at,
        loadSeq: state.loadSeq + 1,
      };
    case 'tokenReset':
      return forgetToken(state);
    case 'menuChangeToken':
      return { ...forgetToken({ ...state, showAttract: false }), menuOpen: false };
    case 'started':
      return { ...state, stage: 'service' };
    case 'serviceSelected':
      return { ...state, selectedService: action.service, stage: 'priority' };
    case 'serviceBack':
      return { ...state, stage: 'welcome' };
    case 'priorityBack':
      return { ...state, stage: 'service' };
    case 'issueStarted':
      return { ...state, selectedPriority: action.priority, isIssuing: true, ticketError: '' };
    case 'issueSucceeded':
      if (action.flow !== state.flow) return { ...state, isIssuing: false };
      return {
        ...state,
        ticketLabel: action.label,
        serviceColor: action.color,
        trackingUrl: action.trackingUrl,
        printOutcome: 'printing',
        stage: 'success',
        isIssuing: false,
      };
    case 'printFinished':
      // Only for the ticket on screen; a paper known to have printed stays
      // printed, also when its confirmation came after the page gave up on it.
      if (action.flow !== state.flow || state.stage !== 'success') return state;
      if (state.printOutcome === 'printed') return state;
      return { ...state, printOutcome: action.printed ? 'printed' : 'failed' };
    case 'issueFailed':
      if (action.flow !== state.flow) return { ...state, isIssuing: false };
      return { ...state, ticketError: TICKET_ERROR_TEXT, isIssuing: false };
    case 'returnedToWelcome':
      return returnToWelcome(state);
    case 'attractDismissed':
    case 'activity':
      return state.showAttract ? { ...state, showAttract: false } : state;
    case 'idleTimeout':
      return returnToWelcome(showAttract(state));
    case 'menuToggled': {
      if (state.menuOpen) return { ...state, menuOpen: false };
      const hasPin = usableWorkspace(state.totemData)?.unit.has_pin === true;
      return hasPin ? { ...state, pinOpen: true } : { ...state, menuOpen: true };
    }
    case 'pinVerified':
      return { ...state, pinOpen: false, menuOpen: true };
    case 'pinCancelled':
      return { ...state, pinOpen: false };
    case 'menuChangePrinter':
      return { ...state, printerConfirmed: false, menuOpen: false, printerStatus: null };
    case 'printerConfirmed':
      return { ...state, printerConfirmed: true };
    case 'printerChecked':
      return printerChecked(state, action.status);
    default: {
      const unhandled: never = action;
      return unhandled;
    }
  }
}
