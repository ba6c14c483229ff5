import type { Settings } from '../settings';
import type { HostBridge } from './bridge';

/**
 * Where the access token is kept. Inside the host: its protected storage, with a
 * legacy Web Storage entry moved there once. Outside: nothing persists (the
 * caller keeps the token for the page's lifetime), and a legacy entry is used
 * without being moved.
 */
export interface TokenStore {
  /** The stored token or null. Never rejects: a host failure is logged and counts as none. */
  read(): Promise<string | null>;
  save(token: string): Promise<void>;
  remove(): Promise<void>;
}

export function createTokenStore(host: HostBridge, settings: Settings): TokenStore {
  return {
    async read() {
      const legacy = settings.legacyToken();
      if (!host.isInsideHost()) return legacy;
      let stored: string | null;
      try {
        stored = await host.getTotemToken();
      } catch (err) {
        console.error('[App] get_totem_token invoke error', err);
        return legacy;
      }
      if (stored) {
        if (legacy !== null) settings.removeLegacyToken();
        return stored;
      }
      if (legacy === null) return null;
      try {
        await host.saveTotemToken(legacy);
        settings.removeLegacyToken();
      } catch (err) {
        // The entry stays where it is, so the token is not lost; the next start tries again.
        console.error('[App] save_totem_token invoke error', err);
      }
      return legacy;
    },
    async save(token) {
      if (host.isInsideHost()) await host.saveTotemToken(token);
    },
    async remove() {
      settings.removeLegacyToken();
      if (host.isInsideHost()) await host.removeTotemToken();
    },
  };
}
