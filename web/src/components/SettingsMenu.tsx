import type { PrinterStatus } from '../host/bridge';

interface SettingsMenuProps {
  menuOpen: boolean;
  /** The chosen printer's last status; its message is shown in the open menu. */
  printerStatus?: PrinterStatus | null;
  onToggle: () => void;
  onChangeToken: () => void;
  onChangePrinter: () => void;
}

export function SettingsMenu({ menuOpen, printerStatus, onToggle, onChangeToken, onChangePrinter }: SettingsMenuProps) {
  return (
    <div className="top-menu" lang="pt-BR">
      <button
        type="button"
        className="menu-toggle-btn"
        aria-label="Abrir menu de configuração"
        aria-haspopup="menu"
        aria-expanded={menuOpen ? 'true' : 'false'}
        onClick={onToggle}
      >
        {'\u22EF'}
      </button>
      {menuOpen && (
        <div className="menu-dropdown" role="menu" aria-label="Configurações rápidas">
          {printerStatus && (
            <p
              className={`menu-printer-status${printerStatus.state === 'unavailable' ? ' is-unavailable' : ''}`}
              role="status"
            >
              {printerStatus.message}
            </p>
          )}
          <button type="button" className="menu-item-btn" role="menuitem" onClick={onChangeToken}>
            Trocar token
          </button>
          <button type="button" className="menu-item-btn" role="menuitem" onClick={onChangePrinter}>
            Trocar impressora
          </button>
        </div>
      )}
    </div>
  );
}
