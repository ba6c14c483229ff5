// Build-time check of the central server's base URL. A release build talks to
// the server over HTTPS only; a development build may also use plain HTTP, but
// only towards this machine (the development server on loopback).

export type BuildKind = 'development' | 'release';

export const DEFAULT_SERVER_URL = 'http://127.0.0.1:8787/api';

/** Parses TURNORA_BUILD_KIND; empty or unset means development. Throws on anything else. */
export function parseBuildKind(value: string | undefined): BuildKind {
  if (value === undefined || value === '' || value === 'development') return 'development';
  if (value === 'release') return 'release';
  throw new Error(`TURNORA_BUILD_KIND must be "development" or "release", not "${value}"`);
}

function isLoopbackHost(hostname: string): boolean {
  if (hostname === 'localhost' || hostname === '[::1]') return true;
  const octets = hostname.split('.');
  return (
    octets.length === 4 &&
    octets[0] === '127' &&
    octets.every((o) => /^\d{1,3}$/.test(o) && Number(o) <= 255)
  );
}

/**
 * Returns the base URL without a trailing slash, or throws an Error whose
 * message says why the URL is refused (so the build fails with it).
 */
export function checkServerUrl(raw: string, kind: BuildKind): string {
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    throw new Error(`TURNORA_SERVER_URL is not a valid URL: "${raw}"`);
  }
  if (url.search !== '' || url.hash !== '' || url.username !== '' || url.password !== '') {
    throw new Error(`TURNORA_SERVER_URL must hold no query, fragment or credentials: "${raw}"`);
  }
  if (url.protocol === 'https:') {
    // fine for both kinds
  } else if (url.protocol === 'http:') {
    if (kind === 'release') {
      throw new Error(`a release build needs an https:// TURNORA_SERVER_URL, got "${raw}"`);
    }
    if (!isLoopbackHost(url.hostname)) {
      throw new Error(
        `plain http is accepted only for a loopback host (127.0.0.0/8, localhost, [::1]), got "${raw}"`,
      );
    }
  } else {
    throw new Error(`TURNORA_SERVER_URL must use https (or http on loopback), got "${raw}"`);
  }
  return url.href.replace(/\/+$/, '');
}
