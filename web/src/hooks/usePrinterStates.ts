import { useEffect, useState } from 'preact/hooks';
import type { PrinterInfo, PrinterStatus } from '../host/bridge';
import { failureText } from '../host/bridge';
import { useServices } from '../services';

/**
 * The status of each listed printer, asked for once per listing, one printer
 * after the other (the host answers one command at a time). Outside the host,
 * or where the host cannot tell, a printer has no entry.
 */
export function usePrinterStates(printers: PrinterInfo[]): ReadonlyMap<string, PrinterStatus> {
  const { host } = useServices();
  const [states, setStates] = useState<ReadonlyMap<string, PrinterStatus>>(new Map());

  useEffect(() => {
    setStates(new Map());
    if (!host.isInsideHost() || printers.length === 0) return undefined;
    let alive = true;
    void (async () => {
      const found = new Map<string, PrinterStatus>();
      for (const printer of printers) {
        try {
          found.set(printer.name, await host.getPrinterStatus(printer.name));
        } catch (failure) {
          console.warn('[usePrinters] get_printer_status', printer.name, failureText(failure));
          return;
        }
        if (!alive) return;
        setStates(new Map(found));
      }
    })();
    return () => {
      alive = false;
    };
  }, [host, printers]);

  return states;
}
