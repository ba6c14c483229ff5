import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { Speech } from './accessibility/speech';
import type { CentralServer } from './api/types';
import type { HostBridge } from './host/bridge';
import type { ScreenHours } from './kiosk/screenHours';
import type { Settings } from './settings';

/** The kiosk's outside world, handed in at the root so tests can pass fakes. */
export interface KioskServices {
  server: CentralServer;
  host: HostBridge;
  settings: Settings;
  speech: Speech;
  /** The hours the unit serves; none: the kiosk never rests. */
  screenHours?: ScreenHours;
}

export const ServicesContext = createContext<KioskServices | null>(null);

export function useServices(): KioskServices {
  const services = useContext(ServicesContext);
  if (!services) throw new Error('useServices outside ServicesContext');
  return services;
}
