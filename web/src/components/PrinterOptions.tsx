import type { PrinterInfo } from '../host/bridge';

interface PrinterOptionsProps {
  printers: PrinterInfo[];
  emptyText: string;
}

/** The options of a printer drop-down: an empty first choice, then the printers in the host's order. */
export function PrinterOptions({ printers, emptyText }: PrinterOptionsProps) {
  return (
    <>
      <option value="">{emptyText}</option>
      {printers.map((printer) => (
        <option key={printer.name} value={printer.name}>
          {printer.is_default ? `${printer.name} (padrão)` : printer.name}
        </option>
      ))}
    </>
  );
}
