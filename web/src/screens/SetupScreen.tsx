import { useEffect, useRef, useState } from 'preact/hooks';
import { PrinterOptions } from '../components/PrinterOptions';
import { Wordmark } from '../components/Wordmark';
import { usePrinters } from '../hooks/usePrinters';
import { ADMIN_TAP_RESET_MS, ADMIN_TAPS_TO_UNLOCK } from '../kiosk/timing';
import { useServices } from '../services';

const SUBMIT_ERROR_TEXT = 'Token inválido ou servidor indisponível. Verifique e tente novamente.';

interface SetupScreenProps {
  /** Resolves when the token is accepted, rejects when it is not. */
  onSubmit: (token: string) => Promise<void>;
}

export function SetupScreen({ onSubmit }: SetupScreenProps) {
  const { settings } = useServices();
  const { printers } = usePrinters();
  const [typedToken, setTypedToken] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState('');
  const [adminShown, setAdminShown] = useState(() => settings.isAdminUnlocked());
  const [printerChoice, setPrinterChoice] = useState(() => settings.selectedPrinter() ?? '');
  const taps = useRef(0);
  const tapReset = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => () => clearTimeout(tapReset.current), []);

  const tapAdminToggle = () => {
    taps.current += 1;
    clearTimeout(tapReset.current);
    tapReset.current = setTimeout(() => {
      taps.current = 0;
    }, ADMIN_TAP_RESET_MS);
    if (taps.current >= ADMIN_TAPS_TO_UNLOCK) {
      setAdminShown(true);
      settings.setAdminUnlocked();
      taps.current = 0;
      clearTimeout(tapReset.current);
    }
  };

  const choosePrinter = (name: string) => {
    setPrinterChoice(name);
    if (name) settings.setSelectedPrinter(name);
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    const token = typedToken.trim();
    if (!token || submitting) return;
    setSubmitting(true);
    setError('');
    try {
      await onSubmit(token);
    } catch {
      setError(SUBMIT_ERROR_TEXT);
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <div className="totem-frame setup-screen">
      <div className="setup-card" style={{ position: 'relative' }}>
        <div className="setup-logo">
          <Wordmark onBlue={false} center />
        </div>
        <button
          type="button"
          aria-label="admin toggle"
          title="(administrador)"
          onClick={tapAdminToggle}
          style={{
            position: 'absolute',
            top: '8px',
            right: '8px',
            width: '28px',
            height: '28px',
            background: 'transparent',
            border: 'none',
            padding: 0,
            margin: 0,
            opacity: 0.04,
            cursor: 'pointer',
          }}
        />
        <h2 className="setup-title">Configuração do Totem</h2>
        <p className="setup-description">
          Insira o token de acesso da sua unidade para conectar este totem ao sistema principal
          Turnora.
        </p>
        <form className="setup-form" onSubmit={submit}>
          {adminShown && (
            <div className="admin-section">
              <label for="admin-printer">Impressora padrão (admin)</label>
              <select
                id="admin-printer"
                className="setup-input"
                value={printerChoice}
                onChange={(event) => choosePrinter(event.currentTarget.value)}
              >
                <PrinterOptions printers={printers} emptyText="(Nenhuma selecionada)" />
              </select>
            </div>
          )}
          <input
            type="text"
            className="setup-input"
            placeholder="Cole o token de acesso aqui"
            aria-label="Token de acesso"
            value={typedToken}
            disabled={submitting}
            onInput={(event) => setTypedToken(event.currentTarget.value)}
          />
          {error && <p className="setup-error">{error}</p>}
          <button type="submit" className="setup-btn" disabled={submitting || typedToken.trim() === ''}>
            {submitting ? 'Validando...' : 'Salvar e Iniciar'}
          </button>
        </form>
      </div>
    </div>
  );
}
