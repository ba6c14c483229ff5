// CPU used by the whole process tree while the kiosk rests on its attract
// loop: the kiosk host against Chromium in app mode showing the same built
// page with the same unit's data, one after the other, over the same span.
//
// Both show the attract loop of the development central server's unit
// "demo-centro" with a printer chosen and ready (a virtual receipt printer
// behind a private CUPS scheduler, which `run` starts), which is how a kiosk
// spends its day: a printer that cannot print would have the host asked about
// it three times as often. Chromium, outside the host, asks nothing.
// The host gets its token from the Secret Service and its printer from its
// profile, both put there beforehand through the end-to-end suite's helpers
// (WebDriver), then it is started again on its own, without automation, as
// a kiosk runs. Chromium gets the same two settings in its Web Storage from a
// one-line script the serving loopback server places before the page's
// scripts.
//
// Each side counts as resting once the central server has answered its
// request for the unit's data and a settling time has passed. Then the CPU
// time (user + system, /proc/PID/stat) of the started process and every
// process it started is read at the start and at the end of the span.
// In between it is read every 50 ms, to show how much of it the advert
// changes take: the second after each change of the 8 s rotation is found
// as the busiest one-second window that recurs every 8 s.
//
//   node measure.mjs --host BIN --dist DIR [--seconds S] [--settle-ms MS] [--chromium BIN]
import { spawn } from "node:child_process";
import { parseArgs } from "node:util";

import { startDevserver } from "../../e2e/lib/devserver.mjs";
import { hostGone, invoke, startDriver, startHost, tempFolder } from "../../e2e/lib/host.mjs";
import { TICKS_PER_SECOND, cpuSince, endGroup, loadAverage, ticksOf, treeCpu, treeMemory } from "../lib/process_tree.mjs";
import { servePage } from "../lib/page_server.mjs";

const { values: opts } = parseArgs({
  options: {
    host: { type: "string" },
    dist: { type: "string" },
    seconds: { type: "string", default: "60" },
    "settle-ms": { type: "string", default: "5000" },
    chromium: { type: "string", default: "chromium" },
  },
});
if (!opts.host || !opts.dist) {
  console.error("usage: node measure.mjs --host BIN --dist DIR [--seconds S] [--settle-ms MS] [--chromium BIN]");
  process.exit(2);
}
const seconds = Number(opts.seconds);
const settleMs = Number(opts["settle-ms"]);
// The same window for both: the host's own default size.
const WINDOW = { width: 800, height: 600 };
const TOKEN = "demo-centro";
const PRINTER = "Recibo";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ROTATION_MS = 8000;
const CHANGE_WINDOW_MS = 1000;
const SAMPLE_MS = 50;

/**
 * The CPU ticks that fall into the busiest window of `windowMs` recurring
 * every `periodMs`, from readings [{ ms, ticks }] (cumulative), and the total.
 */
function busiestRecurringWindow(readings, periodMs, windowMs) {
  const steps = [];
  for (let i = 1; i < readings.length; i += 1) {
    steps.push({ at: readings[i].ms % periodMs, ticks: Math.max(0, readings[i].ticks - readings[i - 1].ticks) });
  }
  const total = steps.reduce((sum, s) => sum + s.ticks, 0);
  let best = 0;
  for (let phase = 0; phase < periodMs; phase += SAMPLE_MS) {
    const inWindow = steps
      .filter((s) => (s.at - phase + periodMs) % periodMs < windowMs)
      .reduce((sum, s) => sum + s.ticks, 0);
    best = Math.max(best, inWindow);
  }
  return { inWindow: best, total };
}

// ---- the central server, and a wait for a side's request for the unit's data ----
const devserver = await startDevserver({ args: ["--allow-loopback-origins"] });
function unitDataServed(fromOffset) {
  const answered = /\[devserver\] GET \/api\/totem\/\S* 200/;
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + 30000;
    const check = () => {
      if (answered.test(devserver.log().slice(fromOffset))) resolve();
      else if (Date.now() > deadline) reject(new Error("the page never got the unit's data from the central server"));
      else setTimeout(check, 100);
    };
    check();
  });
}

// ---- the loopback server of the built page, for Chromium ----
const SETTINGS_SNIPPET =
  `<script>localStorage.setItem("totem_token", ${JSON.stringify(TOKEN)});` +
  `localStorage.setItem("selected_printer", ${JSON.stringify(PRINTER)});</script>`;
const server = await servePage(opts.dist, { headSnippet: () => SETTINGS_SNIPPET });
const pageUrl = `http://127.0.0.1:${server.port}/index.html`;

// ---- the host's profile: token in the Secret Service, printer in Web Storage ----
async function prepareHostProfile(dataDir) {
  const driver = await startDriver();
  try {
    const session = await startHost(driver, { dataDir });
    try {
      const saved = await invoke(session, "save_totem_token", { token: TOKEN });
      if (!("ok" in saved)) throw new Error(`the host did not store the token: ${saved.error}`);
      await session.execute("localStorage.setItem('selected_printer', arguments[0]);", [PRINTER]);
    } finally {
      await session.delete();
    }
  } finally {
    await driver.stop();
  }
  await hostGone(dataDir);
}

// ---- one side at rest ----
async function measure(kind, profile) {
  const [command, args] =
    kind === "host"
      ? [opts.host, ["--data-dir", profile]]
      : [opts.chromium, [
          `--app=${pageUrl}`, `--window-size=${WINDOW.width},${WINDOW.height}`,
          "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
        ]];
  const logOffset = devserver.log().length;
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr = (stderr + d).slice(-4000)));
  const exitedEarly = new Promise((r) => child.once("exit", (code) => r(code)));
  try {
    const outcome = await Promise.race([
      unitDataServed(logOffset).then(() => null),
      exitedEarly.then((code) => `${kind} exited (${code}) before it showed the unit's data\n${stderr}`),
    ]);
    if (outcome) throw new Error(outcome);
    await sleep(settleMs);
    const before = treeCpu(child.pid);
    const pids = [...before.keys()];
    const started = performance.now();
    const readings = [];
    while (performance.now() - started < seconds * 1000) {
      readings.push({ ms: performance.now() - started, ticks: ticksOf(pids) });
      await sleep(SAMPLE_MS);
    }
    const after = treeCpu(child.pid);
    const elapsed = (performance.now() - started) / 1000;
    const memory = treeMemory(child.pid);
    const used = cpuSince(before, after);
    const changes = busiestRecurringWindow(readings, ROTATION_MS, CHANGE_WINDOW_MS);
    return { share: used.seconds / elapsed, used, elapsed, memory, processes: after.size, changes };
  } finally {
    await endGroup(child);
  }
}

const percent = (share) => `${(share * 100).toFixed(2)} %`;
const host = tempFolder("bench-idle-host-");
const chromium = tempFolder("bench-idle-chromium-");
let results;
try {
  await prepareHostProfile(host.path);
  const loadBefore = loadAverage();
  results = { host: await measure("host", host.path), chromium: await measure("chromium", chromium.path) };
  results.load = [loadBefore, loadAverage()];
} finally {
  server.close();
  await devserver.stop();
  await host.dispose();
  await chromium.dispose();
}

console.log(`attract loop at rest for ${seconds} s, ${WINDOW.width} x ${WINDOW.height} window; load average ${results.load[0]} before, ${results.load[1]} after`);
for (const kind of ["host", "chromium"]) {
  const r = results[kind];
  const parts = r.used.byName.map((p) => `${p.name} ${p.seconds.toFixed(2)} s`).join(", ");
  console.log(`${(kind === "host" ? "turnora-totem" : "chromium --app").padEnd(15)} ${percent(r.share).padStart(8)} of a core (${r.used.seconds.toFixed(2)} s CPU in ${r.elapsed.toFixed(1)} s; ${parts}); tree ${r.memory.pssMiB.toFixed(1)} MiB PSS (${r.memory.fileMiB.toFixed(1)} of it pages of files) in ${r.processes} processes`);
  const { inWindow, total } = r.changes;
  const share = total > 0 ? Math.round((100 * inWindow) / total) : 0;
  console.log(`${"".padEnd(15)} ${(inWindow / TICKS_PER_SECOND).toFixed(2)} s of it (${share} %) in the ${CHANGE_WINDOW_MS / 1000} s after each advert change, ${((total - inWindow) / TICKS_PER_SECOND).toFixed(2)} s in the other ${(ROTATION_MS - CHANGE_WINDOW_MS) / 1000} s of each ${ROTATION_MS / 1000}`);
}
const ratio = results.host.share / results.chromium.share;
console.log("");
console.log(`whole tree, share of one core     ${percent(results.host.share).padStart(8)}   (target <= 1 %: ${results.host.share <= 0.01 ? "met" : "MISSED"})`);
console.log(`turnora-totem / chromium --app    ${ratio.toFixed(2).padStart(7)}x   (target <= 0.30x: ${ratio <= 0.3 ? "met" : "MISSED"})`);
