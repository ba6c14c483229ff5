import { useEffect, useState } from 'preact/hooks';

export type OperatorScreens = typeof import('./operatorScreens');

let loaded: OperatorScreens | null = null;
let loading: Promise<OperatorScreens> | null = null;

/** Loads the operator's screens once; later calls share the first load. */
export function loadOperatorScreens(): Promise<OperatorScreens> {
  loading ??= import('./operatorScreens').then(
    (screens) => (loaded = screens),
    (failure: unknown) => {
      loading = null; // the next call tries again
      throw failure;
    },
  );
  return loading;
}

/**
 * The operator's screens, loaded as soon as the kiosk starts (they are needed
 * at once on a first start, and the script comes from the host itself); null
 * until they are there.
 */
export function useOperatorScreens(): OperatorScreens | null {
  const [screens, setScreens] = useState(loaded);
  useEffect(() => {
    if (screens) return undefined;
    let alive = true;
    loadOperatorScreens().then(
      (found) => alive && setScreens(found),
      (failure: unknown) => console.error('[App] as telas do operador não carregaram', failure),
    );
    return () => {
      alive = false;
    };
  }, [screens]);
  return screens;
}
