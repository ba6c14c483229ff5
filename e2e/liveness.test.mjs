// The kiosk tells its service manager that it is ready and alive, through a
// stand-in for systemd's notification socket: READY=1 once the page has
// loaded, WATCHDOG=1 while the page answers; a page that hangs stops the
// pings within the watchdog's interval, so the session would be restarted.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startDriver, startHost, tempFolder, testTool } from "./lib/host.mjs";
import { waitUntil } from "./lib/wait.mjs";

const WATCHDOG_MS = 20000;

/** The notifications the listener has printed so far: [{ at, message }]. */
function startListener(path) {
  const child = spawn(testTool("notify-listener"), [path], { stdio: ["ignore", "pipe", "inherit"] });
  const seen = [];
  let listening = false;
  let rest = "";
  child.stdout.on("data", (chunk) => {
    rest += chunk;
    const lines = rest.split("\n");
    rest = lines.pop();
    for (const line of lines) {
      if (line === "listening") listening = true;
      else {
        const space = line.indexOf(" ");
        seen.push({ at: Number(line.slice(0, space)), message: line.slice(space + 1) });
      }
    }
  });
  return { seen, ready: () => listening, stop: () => child.kill("SIGTERM") };
}

describe("liveness", () => {
  let folder;
  let listener;
  let driver;
  let session;

  before(async () => {
    folder = tempFolder();
    listener = startListener(join(folder.path, "notify.sock"));
    await waitUntil(() => listener.ready(), { what: "the notification listener" });
    driver = await startDriver({
      env: {
        NOTIFY_SOCKET: join(folder.path, "notify.sock"),
        WATCHDOG_USEC: String(WATCHDOG_MS * 1000),
        XDG_STATE_HOME: join(folder.path, "state"),
      },
    });
    session = await startHost(driver, { dataDir: join(folder.path, "profile") });
  });

  after(async () => {
    await session?.delete().catch(() => {});
    await driver?.stop();
    listener?.stop();
    await folder?.dispose();
  });

  test("ready once the page loaded, alive while it answers, silent while it hangs", async () => {
    const pings = () => listener.seen.filter((n) => n.message === "WATCHDOG=1").map((n) => n.at);
    await waitUntil(() => pings().length >= 2, { what: "two watchdog pings", timeoutMs: 20000 });
    const ready = listener.seen.findIndex((n) => n.message === "READY=1");
    assert.notEqual(ready, -1, "READY=1 was sent");
    assert.ok(
      listener.seen.slice(0, ready).every((n) => n.message === "WATCHDOG=1"),
      "only pings come before READY=1",
    );

    // A script that never yields: the page's event loop stops for 36 s. The
    // last notification before it is at most one tick before the hang starts.
    const hangMs = 36000;
    const hungAt = listener.seen.at(-1).at;
    // WebDriver answers the call only once the page runs again: not awaited.
    const hanging = session
      .execute(`setTimeout(() => { const end = Date.now() + ${hangMs}; while (Date.now() < end) {} }, 0);`)
      .catch(() => {});
    await waitUntil(() => listener.seen.at(-1).at > hungAt + hangMs || null, {
      what: "a notification after the hang",
      timeoutMs: hangMs + 30000,
      intervalMs: 500,
    });
    await hanging;
    const during = pings().filter((at) => at > hungAt + WATCHDOG_MS && at < hungAt + hangMs);
    assert.deepEqual(during, [], "pings went on although the page hung");

    // The page answers again, and so do the pings.
    const before = pings().length;
    await waitUntil(() => pings().length > before, { what: "pings again", timeoutMs: 20000 });
  });
});
