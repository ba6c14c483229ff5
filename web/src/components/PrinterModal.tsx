import { useMemo, useState } from 'preact/hooks';
import { usePrinterStates } from '../hooks/usePrinterStates';
import { usePrinters } from '../hooks/usePrinters';
import { useServices } from '../services';
import { PrinterOptions } from './PrinterOptions';

interface PrinterModalProps {
  onConfirm: () => void;
}

/**
 * Shown while no printer is confirmed; it cannot be closed without choosing
 * one. Each printer's state shows beside its name, and the chosen one's
 * message under the list.
 */
export function PrinterModal({ onConfirm }: PrinterModalProps) {
  const { settings } = useServices();
  const { printers, isLoading, error, refetch } = usePrinters();
  const [choice, setChoice] = useState(() => settings.selectedPrinter() ?? '');
  const statuses = usePrinterStates(printers);
  const states = useMemo(
    () => new Map([...statuses].map(([name, status]) => [name, status.state] as const)),
    [statuses],
  );
  const chosenStatus = statuses.get(choice);

  const confirm = () => {
    if (!choice) return;
    settings.setSelectedPrinter(choice);
    onConfirm();
  };

  return (
    <div
      className="printer-modal-overlay"
      lang="pt-BR"
      role="dialog"
      aria-modal="true"
      aria-labelledby="printer-modal-title"
    >
      <div className="setup-card printer-modal-card">
        <div className="printer-modal-header">
          <h2 className="setup-title" id="printer-modal-title">
            Selecionar Impressora
          </h2>
          <p className="setup-description">
            Escolha qual impressora este totem usará para imprimir senhas.
          </p>
        </div>
        {isLoading ? (
          <p className="setup-description">Carregando impressoras...</p>
        ) : error !== null ? (
          <div>
            <p className="setup-error">Erro ao listar impressoras: {error}</p>
            <button
              type="button"
              className="back-btn-bottom"
              style={{ marginTop: 'var(--space-3)' }}
              onClick={refetch}
            >
              Tentar novamente
            </button>
          </div>
        ) : (
          <>
            <div>
              <select
                className="setup-input"
                aria-label="Impressora"
                value={choice}
                onChange={(event) => setChoice(event.currentTarget.value)}
              >
                <PrinterOptions printers={printers} emptyText="(Selecione uma impressora)" states={states} />
              </select>
              {chosenStatus && (
                <p className="printer-modal-status" role="status">
                  {chosenStatus.message}
                </p>
              )}
            </div>
            <div className="printer-modal-actions">
              <button type="button" className="setup-btn" disabled={!choice} onClick={confirm}>
                Confirmar e Continuar
              </button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
