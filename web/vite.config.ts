import { defineConfig } from 'vitest/config';
import { checkServerUrl, DEFAULT_SERVER_URL, parseBuildKind } from './config/serverUrl';

const buildKind = parseBuildKind(process.env.TURNORA_BUILD_KIND);
const serverUrl = checkServerUrl(process.env.TURNORA_SERVER_URL || DEFAULT_SERVER_URL, buildKind);

export default defineConfig({
  define: {
    __TURNORA_SERVER_URL__: JSON.stringify(serverUrl),
  },
  esbuild: {
    jsx: 'automatic',
    jsxImportSource: 'preact',
  },
  build: {
    target: 'es2020',
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/unit/setup.ts'],
  },
});
