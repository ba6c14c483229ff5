// Settings kept in Web Storage. `totem_token` here is only the entry an older
// installation left behind; the token itself lives in the host.

const SELECTED_PRINTER = 'selected_printer';
const ADMIN_UNLOCKED = 'totem_admin_unlocked';
const LEGACY_TOKEN = 'totem_token';
const PRESET_PRINTER_APPLIED = 'preset_printer_applied';

export interface Settings {
  /** The stored printer name, or null when none (an empty value counts as none). */
  selectedPrinter(): string | null;
  /** Stores a printer name; an empty name is ignored. */
  setSelectedPrinter(name: string): void;
  removeSelectedPrinter(): void;
  isAdminUnlocked(): boolean;
  setAdminUnlocked(): void;
  legacyToken(): string | null;
  removeLegacyToken(): void;
  /** The installation's preset printer last applied, or null when none ever was. */
  presetPrinterApplied(): string | null;
  setPresetPrinterApplied(name: string): void;
}

function read(storage: Storage, key: string): string | null {
  try {
    const value = storage.getItem(key);
    return value ? value : null;
  } catch {
    return null;
  }
}

function guard(action: () => void): void {
  try {
    action();
  } catch (err) {
    console.error('[App] falha ao gravar no armazenamento local', err);
  }
}

export function createSettings(storage: Storage): Settings {
  return {
    selectedPrinter: () => read(storage, SELECTED_PRINTER),
    setSelectedPrinter: (name) => {
      if (name) guard(() => storage.setItem(SELECTED_PRINTER, name));
    },
    removeSelectedPrinter: () => guard(() => storage.removeItem(SELECTED_PRINTER)),
    isAdminUnlocked: () => read(storage, ADMIN_UNLOCKED) === '1',
    setAdminUnlocked: () => guard(() => storage.setItem(ADMIN_UNLOCKED, '1')),
    legacyToken: () => read(storage, LEGACY_TOKEN),
    removeLegacyToken: () => guard(() => storage.removeItem(LEGACY_TOKEN)),
    presetPrinterApplied: () => read(storage, PRESET_PRINTER_APPLIED),
    setPresetPrinterApplied: (name) => {
      if (name) guard(() => storage.setItem(PRESET_PRINTER_APPLIED, name));
    },
  };
}

/**
 * The installation's printer becomes the chosen one on the first start that
 * sees it, as if the operator had chosen it; a printer already chosen stays.
 * Once applied, the same preset never comes back (after "Trocar impressora",
 * the operator chooses).
 */
export function applyPresetPrinter(settings: Settings, preset: string | undefined): void {
  if (!preset || settings.presetPrinterApplied() === preset) return;
  if (settings.selectedPrinter() === null) settings.setSelectedPrinter(preset);
  settings.setPresetPrinterApplied(preset);
}
