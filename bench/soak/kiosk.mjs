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

import { startDriver, startHost } from "../../e2e/lib/host.mjs";
import { endGroup } from "../lib/process_tree.mjs";
import { startLoopbackDevserver } from "./layout.mjs";

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts the central server (with its queue in a SQLite file), stores the
 * token, writes the settings and starts the host: itself, or with
 * `webdriver`, under WebKitWebDriver in automation mode (a control of what
 * the driving adds). Gives { hostPid, session, health(), healthScreen(),
 * tickets(), jobs(), stop(), logPath }.
 */
export async function startKiosk({ host, ctl, token, printer, work, webdriver = false }) {
  const database = join(work, "queue.sqlite");
  const server = await startLoopbackDevserver(["--db", database]);
  const state = join(work, "state");
  const profile = join(work, "profile");
  const settings = join(work, "totem.conf");
  writeFileSync(settings, `[totem]\nserver_url = ${server.api}\nprinter = ${printer}\nkiosk = true\n`);
  await run(ctl, ["invoke", "save_totem_token", JSON.stringify({ token })]);

  const logPath = join(work, "kiosk.log");
  const log = createWriteStream(logPath);
  const args = ["--config", settings, "--data-dir", profile];
  let ended = null;
  let hostPid;
  let session = null;
  let stopHost;
  if (webdriver) {
    const driver = await startDriver({ env: { XDG_STATE_HOME: state } });
    session = await startHost(driver, { dataDir: profile, args: ["--config", settings] });
    hostPid = hostUnder(driver.pid);
    stopHost = async () => {
      await session.delete().catch(() => {});
      await driver.stop();
      log.write(driver.output());
    };
  } else {
    const child = spawn(host, args, {
      detached: true,
      stdio: ["ignore", "ignore", "pipe"],
      env: { ...process.env, XDG_STATE_HOME: state },
    });
    child.stderr.pipe(log);
    child.once("exit", (code, signal) => (ended = signal ?? code));
    hostPid = child.pid;
    stopHost = () => endGroup(child);
  }

  const healthPath = join(state, "turnora-totem", "health.json");
  const captures = join(process.env.TURNORA_VIRTUAL_PRINTER_DIR ?? "", printer);
  return {
    hostPid,
    session,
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
      await stopHost();
      await server.stop();
      log.end();
    },
  };
}

/** The host's process id: the driver's child running turnora-totem. */
function hostUnder(driverPid) {
  for (const pid of readFileSync(`/proc/${driverPid}/task/${driverPid}/children`, "utf8").trim().split(/\s+/)) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, "utf8").trim().startsWith("turnora-totem")) return Number(pid);
    } catch {
      // ended meanwhile
    }
  }
  throw new Error("no turnora-totem under WebKitWebDriver");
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
