import type { PrinterInfo, PrinterState } from '../host/bridge';

interface PrinterOptionsProps {
  printers: PrinterInfo[];
  emptyText: string;
  /** Each printer's state by name, where known; shown beside its name. */
  states?: ReadonlyMap<string, PrinterState>;
}

export const PRINTER_STATE_WORDS: Record<PrinterState, string> = {
  ready: 'pronta',
  warning: 'atenção',
  unavailable: 'indisponível',
};

/** The options of a printer drop-down: an empty first choice, then the printers in the host's order. */
export function PrinterOptions({ printers, emptyText, states }: PrinterOptionsProps) {
  return (
    <>
      <option value="">{emptyText}</option>
      {printers.map((printer) => {
        const name = printer.is_default ? `${printer.name} (padrão)` : printer.name;
        const state = states?.get(printer.name);
        return (
          <option key={printer.name} value={printer.name}>
            {state ? `${name} · ${PRINTER_STATE_WORDS[state]}` : name}
          </option>
        );
      })}
    </>
  );
}
