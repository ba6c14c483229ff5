import { useCallback, useEffect, useMemo, useReducer, useRef } from 'preact/hooks';
import { AccessibilityProvider } from './accessibility/AccessibilityContext';
import { isUnknownToken, RequestTimeoutError } from './api/client';
import type { Priority, Service, Workspace } from './api/types';
import { SettingsMenu } from './components/SettingsMenu';
import { useOperatorScreens } from './operator/useOperatorScreens';
import { createHealthReporter, withServerReports, type HealthReporter } from './health/reporter';
import { failureText, type PrinterStatus } from './host/bridge';
import { createTokenStore } from './host/tokenStore';
import { useIdleTimer } from './hooks/useIdleTimer';
import { useLoadRetry } from './hooks/useLoadRetry';
import { useScreenHours } from './hooks/useScreenHours';
import { useUnitRefresh } from './hooks/useUnitRefresh';
import {
  chooseView,
  initialState,
  kioskReducer,
  screenName,
  usableWorkspace,
  type KioskAction,
  type KioskState,
} from './kiosk/state';
import { buildPrintPayload, readIssuedTicket } from './kiosk/ticket';
import { DEFAULT_LANGUAGE, offeredLanguages, type LanguageCode } from './language/languages';
import { LanguageContext, useLanguage, useVisitorLanguage } from './language/VisitorLanguage';
import {
  HEARTBEAT_MS,
  PRINT_CONFIRM_MS,
  PRINTER_CHECK_MS,
  PRINTER_RECOVERY_CHECK_MS,
  RETURN_AFTER_FAILED_PRINT_MS,
  RETURN_TO_WELCOME_MS,
} from './kiosk/timing';
import { AttractLoop } from './screens/AttractLoop';
import { ClosedScreen } from './screens/ClosedScreen';
import { ErrorScreen } from './screens/ErrorScreen';
import { LoadingScreen } from './screens/LoadingScreen';
import { PriorityScreen } from './screens/PriorityScreen';
import { ServiceScreen } from './screens/ServiceScreen';
import { SuccessScreen } from './screens/SuccessScreen';
import { UnavailableScreen } from './screens/UnavailableScreen';
import { WelcomeScreen } from './screens/WelcomeScreen';
import { ServicesContext, useServices, type KioskServices } from './services';

interface AppProps {
  services: KioskServices;
  /** The languages the visitor is offered; all of them when not given. */
  languages?: readonly LanguageCode[];
}

const ALL_LANGUAGES = offeredLanguages(undefined);

/** The kiosk's root: hands the outside world to everything below it. */
export function App({ services, languages = ALL_LANGUAGES }: AppProps) {
  return (
    <ServicesContext.Provider value={services}>
      <Kiosk languages={languages} />
    </ServicesContext.Provider>
  );
}

/**
 * An answer that comes after its ticket request ran out of time is a number
 * nobody holds: it is not printed, but logged and counted, however late.
 */
function reportLateTicket(timeout: RequestTimeoutError, health: HealthReporter) {
  timeout.lateAnswer.then(
    (answer) => {
      health.ticketLate();
      health.log(
        'warning',
        `[App] a senha chegou depois do tempo limite e não foi impressa: ${readIssuedTicket(answer)?.ticket.label ?? '(sem senha)'}`,
      );
    },
    () => {},
  );
}

function Kiosk({ languages }: { languages: readonly LanguageCode[] }) {
  const services = useServices();
  const { host, settings } = services;
  const health = useMemo(() => createHealthReporter(host), [host]);
  const server = useMemo(() => withServerReports(services.server, health), [services.server, health]);
  const tokenStore = useMemo(() => createTokenStore(host, settings), [host, settings]);
  const [state, dispatchToView] = useReducer(kioskReducer, undefined, () =>
    initialState(settings.selectedPrinter() !== null),
  );
  // The same reducer run eagerly, so async work sees the state its own actions lead to.
  const stateRef = useRef<KioskState>(state);
  const returnTimer = useRef<ReturnType<typeof setTimeout>>();
  const printTimer = useRef<ReturnType<typeof setTimeout>>();
  const issuedAt = useRef(0);
  const languageRef = useRef<LanguageCode>(DEFAULT_LANGUAGE);
  const dispatch = useCallback((action: KioskAction) => {
    const before = stateRef.current;
    stateRef.current = kioskReducer(before, action);
    const after = stateRef.current;
    // Leaving the issued stage early cancels its timers, so they cannot send
    // the next visitor back to welcome in the middle of a flow.
    if (before.stage === 'success' && after.stage !== 'success') {
      clearTimeout(returnTimer.current);
      clearTimeout(printTimer.current);
    }
    // A ticket that did not print keeps its number and code on screen longer.
    if (before.printOutcome !== 'failed' && after.printOutcome === 'failed' && after.stage === 'success') {
      clearTimeout(returnTimer.current);
      const left = issuedAt.current + RETURN_AFTER_FAILED_PRINT_MS - Date.now();
      returnTimer.current = setTimeout(() => dispatch({ type: 'returnedToWelcome' }), Math.max(0, left));
    }
    dispatchToView(action);
  }, []);

  /** Loads the unit's data; in the background (an automatic retry) the error screen stays meanwhile. */
  const loadTotem = useCallback(
    async (token: string, background = false) => {
      dispatch({ type: background ? 'retryStarted' : 'loadStarted' });
      const seq = stateRef.current.loadSeq;
      try {
        const data = await server.fetchTotem(token);
        dispatch({ type: 'loadSucceeded', seq, data, at: Date.now() });
      } catch (err) {
        dispatch({ type: 'loadFailed', seq, slowRetry: isUnknownToken(err) });
      }
    },
    [server, dispatch],
  );

  useEffect(() => {
    let alive = true;
    void tokenStore.read().then((token) => {
      if (!alive) return;
      dispatch({ type: 'tokenRead', token });
      if (token) void loadTotem(token);
    });
    return () => {
      alive = false;
    };
  }, [tokenStore, loadTotem, dispatch]);

  const acceptToken = useCallback(
    async (token: string) => {
      const data = await server.fetchTotem(token);
      tokenStore.save(token).catch((err: unknown) => console.error('[App] save_totem_token invoke error', err));
      dispatch({ type: 'tokenAccepted', token, data, at: Date.now() });
    },
    [server, tokenStore, dispatch],
  );

  const forgetToken = useCallback(
    (type: 'tokenReset' | 'menuChangeToken') => {
      tokenStore.remove().catch((err: unknown) => console.error('[App] remove_totem_token invoke error', err));
      dispatch({ type });
    },
    [tokenStore, dispatch],
  );

  /**
   * Asks the host whether the chosen printer can print, and lets the kiosk
   * act on it. Null when nobody can tell: outside the host, or a host that
   * does not answer; the kiosk then goes on as if it could.
   */
  const checkPrinter = useCallback(async (): Promise<PrinterStatus | null> => {
    if (!host.isInsideHost()) return null;
    try {
      const status = await host.getPrinterStatus(settings.selectedPrinter());
      dispatch({ type: 'printerChecked', status });
      return status;
    } catch (failure) {
      console.warn('[App] get_printer_status invoke error', failureText(failure));
      return null;
    }
  }, [host, settings, dispatch]);

  const issueTicket = useCallback(
    async (priority: Priority, workspace: Workspace) => {
      const { token, selectedService, flow } = stateRef.current;
      const language = languageRef.current;
      if (!selectedService) return;
      dispatch({ type: 'issueStarted', priority });
      // Never a number the printer cannot print: the unavailable screen instead.
      const printer = await checkPrinter();
      if (printer?.state === 'unavailable') return;
      if (stateRef.current.flow !== flow) {
        dispatch({ type: 'issueFailed', flow });
        return;
      }
      let issued;
      try {
        issued = readIssuedTicket(
          await server.createTicket(token, selectedService.id, priority.id, settings.selectedPrinter()),
        );
      } catch (err) {
        if (err instanceof RequestTimeoutError) reportLateTicket(err, health);
        issued = null;
      }
      if (!issued) {
        dispatch({ type: 'issueFailed', flow });
        return;
      }
      health.ticketIssued();
      const label = issued.ticket.label;
      dispatch({
        type: 'issueSucceeded',
        flow,
        label,
        color: issued.ticket.service.color ?? '',
        trackingUrl: issued.answer.tracking_url ?? null,
      });
      // The number shows at once; the paper is promised only once the host
      // says the printer took it, and a ticket not taken in time did not print.
      // A ticket whose visitor the idle timer already sent away is printed all
      // the same, with nothing on screen to wait for it.
      const printed = (ok: boolean) => dispatch({ type: 'printFinished', flow, printed: ok });
      if (stateRef.current.stage === 'success') {
        issuedAt.current = Date.now();
        clearTimeout(returnTimer.current);
        returnTimer.current = setTimeout(() => dispatch({ type: 'returnedToWelcome' }), RETURN_TO_WELCOME_MS);
        clearTimeout(printTimer.current);
        printTimer.current = setTimeout(() => {
          if (stateRef.current.flow !== flow || stateRef.current.printOutcome !== 'printing') return;
          health.log('warning', `[App] a senha ${label} não chegou à impressora em ${PRINT_CONFIRM_MS / 1000} s`);
          printed(false);
        }, PRINT_CONFIRM_MS);
      }
      let payload;
      try {
        payload = buildPrintPayload(issued, workspace, settings.selectedPrinter(), language);
      } catch (err) {
        console.error('[App] erro ao montar payload de impressão', err);
        printed(false);
        return;
      }
      host.printTicket(payload).then(
        () => printed(true),
        (err: unknown) => {
          console.error('[App] print_ticket invoke error', err);
          printed(false);
        },
      );
    },
    [server, settings, host, health, dispatch, checkPrinter],
  );

  useEffect(
    () => () => {
      clearTimeout(returnTimer.current);
      clearTimeout(printTimer.current);
    },
    [],
  );
  // The host's watchdog restarts a page that stops answering.
  useEffect(() => {
    if (!host.isInsideHost()) return undefined;
    const timer = setInterval(() => health.alive(), HEARTBEAT_MS);
    return () => clearInterval(timer);
  }, [host, health]);

  const view = chooseView(state);
  const language = useVisitorLanguage(languages, view.kind !== 'kiosk' || state.showAttract);
  languageRef.current = language.code;
  const retry = useLoadRetry(view.kind === 'error', state.slowRetry, () => loadTotem(stateRef.current.token, true));
  // Outside the unit's hours the kiosk rests: no adverts, no printer checks, no refreshes.
  const resting = useScreenHours(services.screenHours);
  useUnitRefresh({
    active: !resting && view.kind === 'kiosk' && state.showAttract,
    loadedAt: state.loadedAt,
    load: async () => {
      const { token } = stateRef.current;
      return { token, data: await server.fetchTotem(token) };
    },
    isUsable: ({ data }) => usableWorkspace(data) !== null,
    log: health.log,
    onFresh: ({ token, data }) => dispatch({ type: 'refreshSucceeded', token, data, at: Date.now() }),
  });
  const screen = screenName(state, view, resting);
  useEffect(() => health.screen(screen), [health, screen]);
  // The printer is watched while the attract loop runs and while it cannot
  // print (to come back as soon as it can).
  const inKiosk = view.kind === 'kiosk';
  const watchPrinter = inKiosk && !resting && (state.showAttract || state.printerUnavailable);
  const recheckMs = state.printerUnavailable ? PRINTER_RECOVERY_CHECK_MS : PRINTER_CHECK_MS;
  useEffect(() => {
    if (!watchPrinter) return undefined;
    void checkPrinter();
    const timer = setInterval(() => void checkPrinter(), recheckMs);
    return () => clearInterval(timer);
  }, [watchPrinter, recheckMs, checkPrinter]);
  // The open menu shows the printer's message as it is now.
  useEffect(() => {
    if (inKiosk && state.menuOpen) void checkPrinter();
  }, [inKiosk, state.menuOpen, checkPrinter]);

  const operator = useOperatorScreens();
  useIdleTimer(
    state.token !== '' && state.totemData !== null,
    () => dispatch({ type: 'activity' }),
    () => dispatch({ type: 'idleTimeout' }),
  );

  if (resting && view.kind === 'kiosk') return <ClosedScreen />;
  if (view.kind === 'loading') return <LoadingScreen />;
  if (view.kind === 'setup') return operator ? <operator.SetupScreen onSubmit={acceptToken} /> : <LoadingScreen />;
  if (view.kind === 'error') {
    return (
      <ErrorScreen
        message={view.message}
        retrying={state.isRetrying}
        secondsToRetry={retry.secondsLeft}
        onRetry={() => void loadTotem(state.token)}
        onReset={() => forgetToken('tokenReset')}
      />
    );
  }

  const { workspace } = view;
  return (
    <LanguageContext.Provider value={language}>
      <AccessibilityProvider attractShown={state.showAttract}>
        <Stage
          state={state}
          workspace={workspace}
          dispatch={dispatch}
          onPriority={(priority) => void issueTicket(priority, workspace)}
        />
        {!state.printerConfirmed && operator && (
          <operator.PrinterModal
            onConfirm={() => {
              dispatch({ type: 'printerConfirmed' });
              void checkPrinter();
            }}
          />
        )}
        <SettingsMenu
          menuOpen={state.menuOpen}
          printerStatus={state.printerStatus}
          onToggle={() => dispatch({ type: 'menuToggled' })}
          onChangeToken={() => forgetToken('menuChangeToken')}
          onChangePrinter={() => {
            settings.removeSelectedPrinter();
            dispatch({ type: 'menuChangePrinter' });
          }}
        />
        {state.pinOpen && operator && (
          <operator.PinPad
            token={state.token}
            onVerified={() => dispatch({ type: 'pinVerified' })}
            onCancel={() => dispatch({ type: 'pinCancelled' })}
          />
        )}
      </AccessibilityProvider>
    </LanguageContext.Provider>
  );
}

interface StageProps {
  state: KioskState;
  workspace: Workspace;
  dispatch: (action: Parameters<typeof kioskReducer>[1]) => void;
  onPriority: (priority: Priority) => void;
}

function Stage({ state, workspace, dispatch, onPriority }: StageProps) {
  const { unit } = workspace;
  const { texts } = useLanguage();
  if (state.showAttract) return <AttractLoop onDismiss={() => dispatch({ type: 'attractDismissed' })} />;
  if (state.printerUnavailable) return <UnavailableScreen />;
  switch (state.stage) {
    case 'welcome':
      return <WelcomeScreen unitName={unit.name} onStart={() => dispatch({ type: 'started' })} />;
    case 'service':
      return (
        <ServiceScreen
          services={unit.services}
          onSelect={(service: Service) => dispatch({ type: 'serviceSelected', service })}
          onBack={() => dispatch({ type: 'serviceBack' })}
        />
      );
    case 'priority':
      return (
        <PriorityScreen
          priorities={unit.priorities}
          serviceName={state.selectedService?.name ?? ''}
          loading={state.isIssuing}
          error={state.ticketError === '' ? '' : texts.ticketError}
          onSelect={onPriority}
          onBack={() => dispatch({ type: 'priorityBack' })}
        />
      );
    case 'success':
      return (
        <SuccessScreen
          ticketLabel={state.ticketLabel}
          serviceColor={state.serviceColor}
          serviceName={state.selectedService?.name ?? ''}
          priorityName={state.selectedPriority?.name ?? ''}
          printOutcome={state.printOutcome}
          trackingUrl={state.trackingUrl}
          onDone={() => dispatch({ type: 'returnedToWelcome' })}
        />
      );
    default: {
      const unknownStage: never = state.stage;
      return unknownStage;
    }
  }
}
