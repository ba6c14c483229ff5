// Starts the development central server for the end-to-end suite. The page in
// the host is built for http://127.0.0.1:8787/api, so the server must listen
// on exactly that port: a busy port is reported, never worked around.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { connect } from "node:net";
import { join, resolve } from "node:path";

import { REPO_ROOT } from "./host.mjs";
import { waitUntil } from "./wait.mjs";

export const DEVSERVER_PORT = 8787;
export const DEVSERVER_ORIGIN = `http://127.0.0.1:${DEVSERVER_PORT}`;

/** The built server: $TURNORA_BUILD_DIR/devserver/turnora-devserver. */
export function devserverBinary() {
  const buildDir = resolve(REPO_ROOT, process.env.TURNORA_BUILD_DIR ?? "build/test");
  const binary = join(buildDir, "devserver", "turnora-devserver");
  if (!existsSync(binary)) throw new Error(`no development central server at ${binary}: build it first`);
  return binary;
}

/** True when something accepts connections on 127.0.0.1:port. */
export function portAnswers(port) {
  return new Promise((resolveAnswer) => {
    const socket = connect({ host: "127.0.0.1", port });
    socket.once("connect", () => {
      socket.destroy();
      resolveAnswer(true);
    });
    socket.once("error", () => resolveAnswer(false));
  });
}

/**
 * Starts turnora-devserver on 127.0.0.1:8787 with the demo seed in a fresh
 * in-memory database and fault injection on, and any further options in
 * `args`. Resolves once it listens.
 * Returns { origin, api, stop(), addFault(rule), clearFaults(), log() }.
 */
export async function startDevserver({ args = [] } = {}) {
  if (await portAnswers(DEVSERVER_PORT)) {
    throw new Error(
      `port ${DEVSERVER_PORT} is busy: the page is built for ${DEVSERVER_ORIGIN}/api, ` +
        "so the suite needs that port; stop whatever listens there (another turnora-devserver?)",
    );
  }
  const child = spawn(devserverBinary(), ["--port", String(DEVSERVER_PORT), "--faults", ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  child.stderr.on("data", (d) => (log += d));
  const exited = new Promise((r) => child.once("exit", r));
  await new Promise((resolveReady, reject) => {
    let out = "";
    const onData = (d) => {
      out += d;
      if (out.includes("listening on")) {
        child.stdout.off("data", onData);
        child.stdout.resume();
        resolveReady();
      }
    };
    child.stdout.on("data", onData);
    child.once("error", reject);
    exited.then((code) => reject(new Error(`turnora-devserver ended (${code}) before listening:\n${log}`)));
  });

  const faults = async (method, body) => {
    const response = await fetch(`${DEVSERVER_ORIGIN}/__faults`, {
      method,
      headers: body ? { "content-type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    if (!response.ok) throw new Error(`fault ${JSON.stringify(body)} refused: ${await response.text()}`);
  };

  return {
    origin: DEVSERVER_ORIGIN,
    api: `${DEVSERVER_ORIGIN}/api`,
    log: () => log,
    /** A rule such as { route: "GET /api/totem", delay_ms: 1500, times: 1 }. */
    addFault: (rule) => faults("POST", rule),
    clearFaults: () => faults("DELETE"),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await exited;
      }
    },
  };
}

/**
 * Starts turnora-devserver on a free port, for a page told the address by its
 * settings file. Resolves once it listens with { api, log(), stop() }.
 */
export async function startDevserverOnAnyPort() {
  const child = spawn(devserverBinary(), ["--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  child.stderr.on("data", (d) => (log += d));
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  const origin = await waitUntil(() => out.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/)?.[1], {
    what: "the devserver to listen",
  });
  return {
    api: `${origin}/api`,
    log: () => log,
    stop: () => new Promise((r) => (child.exitCode !== null ? r() : (child.once("exit", r), child.kill("SIGTERM")))),
  };
}
