import { defineConfig } from 'vitest/config';
import { checkServerUrl, DEFAULT_SERVER_URL, parseBuildKind } from './config/serverUrl';

const buildKind = parseBuildKind(process.env.TURNORA_BUILD_KIND);
const serverUrl = checkServerUrl(process.env.TURNORA_SERVER_URL || DEFAULT_SERVER_URL, buildKind);

export default defineConfig({
  define: {
    __TURNORA_SERVER_URL__: JSON.stringify(serverUrl),
  },
  // The catalogues are read whole; a const per text would only add bytes.
  json: { namedExports: false },
  esbuild: {
    jsx: 'automatic',
    jsxImportSource: 'preact',
  },
  build: {
    // WebKitGTK 2.50 and WebView2 run ES2022 as it is (class fields without helpers).
    target: 'es2022',
    assetsInlineLimit: 0,
    sourcemap: false,
    // The visitor's script, and the operator's screens in a script of their
    // own; nothing to preload, so no preload polyfill in the first.
    modulePreload: false,
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/unit/setup.ts'],
    // Whole visitor flows under fake timers take seconds of real time on a
    // loaded two-core machine; the default 5 s made them flaky there.
    testTimeout: 20_000,
  },
});
