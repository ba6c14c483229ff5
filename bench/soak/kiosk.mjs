// The kiosk as it runs on a unit's machine, on this one: the real host in
// kiosk mode (not in automation mode), its settings file naming a development
// central server and the virtual printer, the unit's token in the Secret
// Service, a throw-away profile and state folder. The caller provides the
// display, the Secret Service and the private CUPS scheduler (./run does).
import { execFile, spawn } from "node:child_process";
import { createWriteStream, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { endGroup } from "../lib/process_tree.mjs";
import { startLoopbackDevserver } from "./layout.mjs";

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts the central server (with its queue in a SQLite file), stores the
 * token, writes the settings and starts the host. Gives
 * { hostPid, health(), tickets(), jobs(), stop(), logPath }.
 */
export async function startKiosk({ host, ctl, token, printer, work, hostArgs = [] }) {
  const database = join(work, "queue.sqlite");
  const server = await startLoopbackDevserver(["--db", database]);
  const state = join(work, "state");
  const profile = join(work, "profile");
  const settings = join(work, "totem.conf");
  writeFileSync(settings, `[totem]\nserver_url = ${server.api}\nprinter = ${printer}\nkiosk = true\n`);
  await run(ctl, ["invoke", "save_totem_token", JSON.stringify({ token })]);

  const logPath = join(work, "kiosk.log");
  const log = createWriteStream(logPath);
  const child = spawn(host, ["--config", settings, "--data-dir", profile, ...hostArgs], {
    detached: true,
    stdio: ["ignore", "ignore", "pipe"],
    env: { ...process.env, XDG_STATE_HOME: state },
  });
  child.stderr.pipe(log);
  let ended = null;
  child.once("exit", (code, signal) => (ended = signal ?? code));

  const healthPath = join(state, "turnora-totem", "health.json");
  const captures = join(process.env.TURNORA_VIRTUAL_PRINTER_DIR ?? "", printer);
  return {
    hostPid: child.pid,
    logPath,
    ended: () => ended,
    /** The health record as the host last wrote it, or null. */
    health() {
      try {
        return JSON.parse(readFileSync(healthPath, "utf8"));
      } catch {
        return null;
      }
    },
    /** Waits until the health record names `screen`. */
    async healthScreen(screen, timeoutMs = 20000) {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        if (ended !== null) throw new Error(`the host ended (${ended}); its log: ${logPath}`);
        if (this.health()?.screen?.name === screen) return;
        await sleep(100);
      }
      throw new Error(`the health record did not name the ${screen} screen within ${timeoutMs} ms`);
    },
    /** The jobs the virtual printer received, oldest first (paths). */
    jobs() {
      if (!existsSync(captures)) return [];
      return readdirSync(captures)
        .filter((f) => f.endsWith(".bin"))
        .sort()
        .map((f) => join(captures, f));
    },
    /** The server's tickets of the unit: [{ number, label }] by number (after stop()). */
    async tickets() {
      const { stdout } = await run("sqlite3", [
        "-json",
        database,
        "SELECT number, label, day FROM tickets ORDER BY day, number;",
      ]);
      return stdout.trim() ? JSON.parse(stdout) : [];
    },
    async stop() {
      await endGroup(child);
      await server.stop();
      log.end();
    },
  };
}

/** The ticket's label as printed on a captured job: the line after its size command (ESC ! n). */
export function printedLabel(path) {
  const text = readFileSync(path).toString("latin1");
  return /\x1b![\s\S]([A-Z]{1,2}\d{3,})\n/.exec(text)?.[1] ?? null;
}

/** A throw-away working folder. */
export function workFolder() {
  const path = mkdtempSync(join(tmpdir(), "bench-soak-"));
  return { path, dispose: () => rmSync(path, { recursive: true, force: true }) };
}
