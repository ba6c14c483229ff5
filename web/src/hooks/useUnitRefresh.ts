import { useEffect, useRef } from 'preact/hooks';
import type { HealthReporter } from '../health/reporter';
import { REFRESH_INTERVAL_MS } from '../kiosk/timing';

export interface UnitRefresh<T> {
  /** While true (the attract loop shows), the data is kept fresh. */
  active: boolean;
  /** When the data in use was loaded (ms since the epoch). */
  loadedAt: number;
  /** Loads the unit's data; resolves with the new data, rejects when it cannot be had. */
  load: () => Promise<T>;
  /** True when the loaded data can drive the kiosk. */
  isUsable: (data: T) => boolean;
  /** Receives usable new data. */
  onFresh: (data: T) => void;
  /** Where the start and end of a streak of failed tries are said. */
  log: HealthReporter['log'];
}

/**
 * While active, loads the unit's data again once the last load or try is
 * REFRESH_INTERVAL_MS old: at once when the loop comes back after a visitor
 * and the data is older than that, else when it gets that old. A failed try
 * keeps the data in use and is logged once per streak of failures.
 */
export function useUnitRefresh<T>({ active, loadedAt, load, isUsable, onFresh, log }: UnitRefresh<T>): void {
  const latest = useRef({ load, isUsable, onFresh, log });
  latest.current = { load, isUsable, onFresh, log };
  const lastTry = useRef(0);
  const failing = useRef(false);

  useEffect(() => {
    if (!active) return undefined;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const refresh = async () => {
      lastTry.current = Date.now();
      try {
        const data = await latest.current.load();
        if (!latest.current.isUsable(data)) throw new Error('dados do totem inválidos');
        if (failing.current) latest.current.log('info', '[App] dados do totem atualizados novamente');
        failing.current = false;
        latest.current.onFresh(data);
      } catch (err) {
        if (!failing.current) {
          latest.current.log('warning', '[App] falha ao atualizar os dados do totem; os dados atuais continuam em uso', err);
        }
        failing.current = true;
      }
      if (!stopped) plan();
    };
    const plan = () => {
      const due = Math.max(loadedAt, lastTry.current) + REFRESH_INTERVAL_MS;
      timer = setTimeout(() => void refresh(), Math.max(0, due - Date.now()));
    };
    plan();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [active, loadedAt]);
}
