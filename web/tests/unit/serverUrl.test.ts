import { describe, expect, it } from 'vitest';
import { checkServerUrl, parseBuildKind, type BuildKind } from '../../config/serverUrl';

describe('the central server URL fixed at build time', () => {
  it.each<[string, BuildKind, string]>([
    ['https://queue.example.org/api', 'release', 'https://queue.example.org/api'],
    ['https://queue.example.org/api/', 'development', 'https://queue.example.org/api'],
    ['http://127.0.0.1:8787/api', 'development', 'http://127.0.0.1:8787/api'],
    ['http://127.8.9.10/api', 'development', 'http://127.8.9.10/api'],
    ['http://localhost:9000/api', 'development', 'http://localhost:9000/api'],
    ['http://[::1]:9000/api', 'development', 'http://[::1]:9000/api'],
  ])('accepts %s for a %s build', (raw, kind, expected) => {
    expect(checkServerUrl(raw, kind)).toBe(expected);
  });

  it.each<[string, BuildKind, string]>([
    ['http://127.0.0.1:8787/api', 'release', 'release build needs an https'],
    ['http://192.168.0.10/api', 'development', 'only for a loopback host'],
    ['http://127.0.0.1.example.org/api', 'development', 'only for a loopback host'],
    ['http://localhost.example.org/api', 'development', 'only for a loopback host'],
    ['ftp://queue.example.org/api', 'development', 'must use https'],
    ['https://queue.example.org/api?x=1', 'release', 'no query'],
    ['not a url', 'development', 'not a valid URL'],
  ])('refuses %s for a %s build', (raw, kind, reason) => {
    expect(() => checkServerUrl(raw, kind)).toThrow(reason);
  });

  it('reads the build kind, development by default', () => {
    expect(parseBuildKind(undefined)).toBe('development');
    expect(parseBuildKind('release')).toBe('release');
    expect(() => parseBuildKind('prod')).toThrow('TURNORA_BUILD_KIND');
  });
});
