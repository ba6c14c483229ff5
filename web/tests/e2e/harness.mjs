// Shared set-up of the browser tests: the development central server on an
// ephemeral port, the page built against it and served from loopback, Debian's
// Chromium driven by playwright-core, and a stand-in for the host's bridge.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../../tools/chromium.mjs';

const webDir = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const screensDir = join(webDir, 'test-results', 'screens');

function devserverBinary() {
  const buildDir = resolve(webDir, process.env.TURNORA_BUILD_DIR ?? '../build/test');
  const binary = join(buildDir, 'devserver', 'turnora-devserver');
  if (!existsSync(binary)) {
    throw new Error(`${binary} not found: build the turnora-devserver target first (or set TURNORA_BUILD_DIR)`);
  }
  return binary;
}

/** Starts the development central server; resolves with its API base and a stop function. */
async function startDevserver(pageOrigin) {
  const child = spawn(devserverBinary(), ['--port', '0', '--allow-origin', pageOrigin, '--faults'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = createInterface({ input: child.stdout });
  const origin = await new Promise((resolveOrigin, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`turnora-devserver exited with ${code}`)));
    lines.on('line', (line) => {
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
      if (match) resolveOrigin(match[1]);
    });
  });
  child.removeAllListeners('exit');
  const stop = () =>
    new Promise((done) => {
      if (child.exitCode !== null) return done();
      child.once('exit', () => done());
      child.kill('SIGTERM');
    });
  return { origin, api: `${origin}/api`, stop };
}

const CONTENT_TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/jpeg',
  '.woff2': 'font/woff2',
};

/** Serves `root` on loopback; paths that name no file get the page, as the host does. */
async function startStaticServer(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    let file = join(root, path);
    if (!file.startsWith(root) || !existsSync(file) || statSync(file).isDirectory()) file = join(root, 'index.html');
    response.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return { origin: `http://127.0.0.1:${port}`, stop: () => new Promise((done) => server.close(done)) };
}

async function buildPage(apiBase, outDir) {
  process.env.TURNORA_SERVER_URL = apiBase;
  process.env.TURNORA_BUILD_KIND = 'development';
  const { build } = await import('vite');
  await build({ root: webDir, logLevel: 'warn', build: { outDir, emptyOutDir: true } });
}

/**
 * The bridge stand-in: records every call in window.__hostCalls (health
 * reports apart, in window.__healthReports), lists two
 * printers (the second one the default) and keeps the token in sessionStorage
 * so that it survives reloads of the page. It has no get_printer_status, like
 * a host of an earlier version: the page then prints as it always did.
 */
function hostStandIn({ token }) {
  const TOKEN_KEY = '__standin_token';
  if (token !== undefined && sessionStorage.getItem('__standin_started') === null) {
    sessionStorage.setItem('__standin_started', '1');
    if (token !== null) sessionStorage.setItem(TOKEN_KEY, token);
  }
  const calls = [];
  const reports = [];
  Object.defineProperty(window, '__hostCalls', { value: calls });
  Object.defineProperty(window, '__healthReports', { value: reports });
  window.__HOST_INTERNALS__ = {
    invoke(cmd, args = {}) {
      if (cmd === 'report_health') {
        reports.push(JSON.parse(JSON.stringify(args)));
        return Promise.resolve(null);
      }
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      switch (cmd) {
        case 'get_printers':
          return Promise.resolve([
            { name: 'Térmica Balcão', is_default: false },
            { name: 'EPSON TM-T20', is_default: true },
          ]);
        case 'print_ticket':
          return Promise.resolve(null);
        case 'get_totem_token':
          return Promise.resolve(sessionStorage.getItem(TOKEN_KEY));
        case 'save_totem_token':
          sessionStorage.setItem(TOKEN_KEY, args.token);
          return Promise.resolve(null);
        case 'remove_totem_token':
          sessionStorage.removeItem(TOKEN_KEY);
          return Promise.resolve(null);
        case 'speak':
          return Promise.resolve(null);
        default:
          return Promise.reject(`Command ${cmd} not found`);
      }
    },
  };
}

export async function startKiosk() {
  const dist = mkdtempSync(join(tmpdir(), 'turnora-web-e2e-'));
  const started = [() => rmSync(dist, { recursive: true, force: true })];
  const stopAll = async () => {
    for (const stop of started.reverse()) await stop();
  };
  try {
    return await startParts(dist, started, stopAll);
  } catch (err) {
    await stopAll();
    throw err;
  }
}

async function startParts(dist, started, stopAll) {
  const web = await startStaticServer(dist);
  started.push(web.stop);
  const devserver = await startDevserver(web.origin);
  started.push(devserver.stop);
  await buildPage(devserver.api, dist);
  const browser = await launchChromium();
  started.push(() => browser.close());
  mkdirSync(screensDir, { recursive: true });

  return {
    pageOrigin: web.origin,
    api: devserver.api,

    /** A fresh page with the stand-in bridge; `storage` pre-fills localStorage. */
    async openPage({ token = null, storage = {}, viewport = { width: 1280, height: 800 }, hasTouch = false } = {}) {
      const context = await browser.newContext({ viewport, hasTouch, locale: 'pt-BR', timezoneId: 'America/Sao_Paulo' });
      await context.addInitScript(hostStandIn, { token });
      await context.addInitScript((entries) => {
        if (sessionStorage.getItem('__storage_filled') === null) {
          sessionStorage.setItem('__storage_filled', '1');
          for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
        }
      }, storage);
      const page = await context.newPage();
      page.on('pageerror', (err) => console.error('page error:', err));
      return page;
    },

    /** Adds a service to the unit of `token` on the server, as its operators would. */
    async addService(token, service) {
      const response = await fetch(`${devserver.api}/dev/services`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(service),
      });
      if (response.status !== 201) throw new Error(`add service: ${response.status} ${await response.text()}`);
      return (await response.json()).service;
    },

    async fault(rule) {
      const response = await fetch(`${devserver.origin}/__faults`, { method: rule ? 'POST' : 'DELETE', body: rule ? JSON.stringify(rule) : undefined });
      if (!response.ok) throw new Error(`fault ${JSON.stringify(rule)}: ${response.status} ${await response.text()}`);
    },

    stop: stopAll,
  };
}

export const hostCalls = (page) => page.evaluate(() => window.__hostCalls);
export const healthReports = (page) => page.evaluate(() => window.__healthReports);

/**
 * Waits until the short animations and transitions (a screen's entrance, a
 * fade) have run, so that what is checked is the screen at rest; endless and
 * long ones (the issued ticket's 10 s progress bar) are left running. Polled
 * from here: the page's timers may be the test's fake clock.
 */
export async function settled(page, { timeoutMs = 10_000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const atRest = await page.evaluate(() =>
      document.getAnimations().every(
        (animation) =>
          animation.playState !== 'running' || !(animation.effect?.getComputedTiming().activeDuration <= 2000),
      ),
    );
    if (atRest) return;
    if (Date.now() > deadline) throw new Error(`the screen's animations still ran after ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export async function screenshot(page, name) {
  await settled(page);
  await page.screenshot({ path: join(screensDir, `${name}.png`) });
}
