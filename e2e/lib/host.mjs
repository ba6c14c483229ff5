// Starts WebKitWebDriver and sessions of the real kiosk host under it.
// The caller provides the display and the Secret Service (e2e/run does).
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { waitUntil } from "./wait.mjs";
import { Session, waitForDriver } from "./webdriver.mjs";

export const PAGE_ORIGIN = "turnora://totem.localhost";
export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

/** The built host: $TURNORA_BUILD_DIR/host/turnora-totem (default build/test). */
export function hostBinary() {
  const buildDir = resolve(REPO_ROOT, process.env.TURNORA_BUILD_DIR ?? "build/test");
  const binary = join(buildDir, "host", "turnora-totem");
  if (!existsSync(binary)) throw new Error(`no host binary at ${binary}: build it first`);
  return binary;
}

/** A helper program built for the tests: $TURNORA_BUILD_DIR/tests/NAME. */
export function testTool(name) {
  const buildDir = resolve(REPO_ROOT, process.env.TURNORA_BUILD_DIR ?? "build/test");
  const binary = join(buildDir, "tests", name);
  if (!existsSync(binary)) throw new Error(`no ${name} at ${binary}: build it first`);
  return binary;
}

/** A free loopback TCP port. */
export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

/**
 * A throw-away folder; remove it with the returned dispose(), which first
 * waits for any host using it as its profile to end (a closing host still
 * writes its web data).
 */
export function tempFolder(prefix = "turnora-e2e-") {
  const path = mkdtempSync(join(tmpdir(), prefix));
  return {
    path,
    async dispose() {
      await hostGone(path).catch(() => {});
      rmSync(path, { recursive: true, force: true });
    },
  };
}

/**
 * Waits until no host process runs on the profile folder `dataDir`, so that
 * the next host or the folder's removal does not race one that is closing.
 */
export function hostGone(dataDir) {
  const marker = `--data-dir\0${dataDir}\0`;
  const running = () =>
    readdirSync("/proc")
      .filter((entry) => /^\d+$/.test(entry))
      .some((pid) => {
        try {
          return readFileSync(`/proc/${pid}/cmdline`, "latin1").includes(marker);
        } catch {
          return false; // ended while being looked at
        }
      });
  return waitUntil(() => !running(), { what: `the host on ${dataDir} to end` });
}

/**
 * Starts WebKitWebDriver on a free port. Returns { url, stop, output() }.
 * stop() ends the driver (and with it any host it still runs). The hosts it
 * starts inherit its environment, with `env` added.
 */
export async function startDriver({ env = {} } = {}) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, NO_AT_BRIDGE: "1", ...env },
  });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const exited = new Promise((r) => child.once("exit", r));
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForDriver(url);
  } catch (error) {
    child.kill("SIGTERM");
    throw new Error(`${error.message}\n${output}`);
  }
  return {
    url,
    pid: child.pid,
    output: () => output,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await exited;
      }
    },
  };
}

/** Process ids of every live descendant of `pid`, with their command lines. */
export function descendantsOf(pid) {
  const parentOf = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parentOf.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // ended meanwhile
    }
  }
  const found = [];
  const isDescendant = (p) => {
    for (let q = parentOf.get(p); q !== undefined && q > 1; q = parentOf.get(q)) if (q === pid) return true;
    return false;
  };
  for (const p of parentOf.keys()) {
    if (!isDescendant(p)) continue;
    try {
      found.push({ pid: p, command: readFileSync(`/proc/${p}/cmdline`, "utf8").split("\0").filter(Boolean) });
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

/** Waits until the view shows a fully loaded document of the page origin. */
export async function waitForPage(session) {
  await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const check = () => {
      if (location.origin === ${JSON.stringify(PAGE_ORIGIN)} && document.readyState === "complete") done(true);
      else setTimeout(check, 20);
    };
    check();
  `);
}

/**
 * Starts the host in automation mode under `driver` with the profile folder
 * `dataDir` and waits for its page. Extra host arguments go in `args`.
 */
export async function startHost(driver, { dataDir, args = [] }) {
  const session = await Session.create(driver.url, {
    "webkitgtk:browserOptions": {
      binary: hostBinary(),
      args: ["--automation", "--data-dir", dataDir, ...args],
    },
  });
  await session.setTimeouts({ script: 15000, pageLoad: 15000, implicit: 0 });
  await waitForPage(session);
  return session;
}

/** Runs `__HOST_INTERNALS__.invoke(cmd, args)` in the page; gives {ok} or {error, type}. */
export function invoke(session, cmd, args) {
  return session.executeAsync(
    `const [cmd, args, done] = arguments;
     window.__HOST_INTERNALS__.invoke(cmd, args).then(
       (ok) => done({ ok }),
       (error) => done({ error, type: typeof error }));`,
    [cmd, args ?? {}],
  );
}
