import { useCallback, useEffect, useState } from 'preact/hooks';
import type { PrinterInfo } from '../host/bridge';
import { failureText } from '../host/bridge';
import { useServices } from '../services';

export interface PrintersState {
  printers: PrinterInfo[];
  isLoading: boolean;
  error: string | null;
  refetch: () => void;
}

/** The installed printers, listed once when the caller is shown and again on `refetch`. */
export function usePrinters(): PrintersState {
  const { host } = useServices();
  const [printers, setPrinters] = useState<PrinterInfo[]>([]);
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const refetch = useCallback(() => {
    if (!host.isInsideHost()) {
      console.warn('[usePrinters] a página não está rodando dentro do host; nenhuma impressora listada');
      setPrinters([]);
      return;
    }
    setIsLoading(true);
    setError(null);
    console.log('[usePrinters] Iniciando busca de impressoras...');
    host.getPrinters().then(
      (list) => {
        console.log('[usePrinters] Impressoras encontradas:', list);
        setPrinters(list);
        setIsLoading(false);
      },
      (failure: unknown) => {
        const text = failureText(failure);
        console.error('[usePrinters] Erro ao buscar impressoras:', text);
        setError(text);
        setPrinters([]);
        setIsLoading(false);
      },
    );
  }, [host]);

  useEffect(refetch, [refetch]);

  return { printers, isLoading, error, refetch };
}
