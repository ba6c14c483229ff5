// A month of visitors in an hour: the real host, in kiosk mode and outside
// automation mode, driven through N whole visitor flows (welcome -> service
// -> priority -> the issued ticket -> back to welcome) by real input events on
// the X display (xdotool), against a development central server and the
// virtual printer. Every `every` flows the kiosk is left alone until its own
// idle timer brings the attract loop back; there, at rest, each process's own
// memory (anonymous pages), file descriptors and threads are read. Where to
// touch comes from the same built page measured in Chromium at the same size
// (layout.mjs); which screen is shown, and when the ticket's number appears,
// comes from the display's pixels (screen.mjs): nothing asks the page.
//
//   node soak.mjs --host BIN --ctl BIN --dist DIR --probe BIN
//                 [--flows N] [--every N] [--pace MS] [--rest-ms MS]
//                 [--token TOKEN] [--printer NAME] [--keep] [--webdriver]
// --webdriver drives the same flows through WebDriver instead (the host in
// automation mode): the control of what the driving itself adds. --browse
// makes every flow after the first ones go back from the priority screen
// without a ticket: what the screens alone leave behind.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";

import { REPO_ROOT } from "../../e2e/lib/host.mjs";
import { loadAverage } from "../lib/process_tree.mjs";
import { printedLabel, startKiosk, workFolder } from "./kiosk.mjs";
import { measureLayout } from "./layout.mjs";
import { quantile, readKiosk, slope } from "./readings.mjs";
import { DisplayDriver } from "./drive_display.mjs";
import { WebDriverDriver } from "./drive_webdriver.mjs";
import { ScreenProbe } from "./screen.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const { values: opts } = parseArgs({
  options: {
    host: { type: "string" },
    ctl: { type: "string" },
    dist: { type: "string" },
    probe: { type: "string" },
    flows: { type: "string", default: "2000" },
    every: { type: "string", default: "100" },
    pace: { type: "string", default: "0" },
    "rest-ms": { type: "string", default: "5000" },
    token: { type: "string", default: "demo-centro" },
    printer: { type: "string", default: "Recibo" },
    keep: { type: "boolean", default: false },
    webdriver: { type: "boolean", default: false },
    browse: { type: "boolean", default: false },
    "final-rest": { type: "string", default: "0" },
  },
});
for (const required of ["host", "ctl", "dist", "probe"]) {
  if (!opts[required]) {
    console.error(`soak: --${required} is needed (bench/soak/run gives it)`);
    process.exit(2);
  }
}
const FLOWS = Number(opts.flows);
const EVERY = Number(opts.every);
const PACE_MS = Number(opts.pace);
const REST_MS = Number(opts["rest-ms"]);
// The page's idle timeout (web/src/kiosk/timing.ts) and some slack.
const ATTRACT_WAIT_MS = 30_000 + 20_000;
const TARGET_KIB_PER_FLOW = 1;
const TARGET_WEB_RATIO = 1.1;
const AFTER = 200;
if (!(FLOWS > 0 && EVERY > 0 && PACE_MS >= 0 && REST_MS >= 0)) {
  console.error("soak: --flows and --every must be positive, --pace and --rest-ms not negative");
  process.exit(2);
}

const artifacts = join(REPO_ROOT, "artifacts", "soak", new Date().toISOString().replace(/[:.]/g, "-").slice(0, 19));
mkdirSync(artifacts, { recursive: true });
const started = Date.now();
const elapsed = () => {
  const s = Math.round((Date.now() - started) / 1000);
  return `${Math.floor(s / 60)}m${String(s % 60).padStart(2, "0")}s`;
};

const work = workFolder();
const probe = await ScreenProbe.start(opts.probe);
console.log(`screen ${probe.width} x ${probe.height}; load average ${loadAverage()}; ${new Date().toISOString()}`);
const layout = await measureLayout({ dist: opts.dist, width: probe.width, height: probe.height, token: opts.token });
const services = layout.service.buttons.length;
const priorities = layout.priority.buttons[0].length;
console.log(
  `layout measured in Chromium: ${services} services (${layout.service.buttons.map((b) => b.name).join(", ")}), ` +
    `${priorities} priorities`,
);

const kiosk = await startKiosk({
  host: opts.host,
  ctl: opts.ctl,
  token: opts.token,
  printer: opts.printer,
  work: work.path,
  webdriver: opts.webdriver,
});
const readings = [];
const latencies = [];
let failed = null;
// Stopped from outside: the kiosk (a process group of its own) goes too.
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.once(signal, () => {
    console.log(`\nstopped by ${signal} after ${readings.at(-1)?.flows ?? 0} flows read`);
    kiosk.stop().finally(() => process.exit(130));
  });
}
const driver = opts.webdriver
  ? new WebDriverDriver({ session: kiosk.session, paceMs: PACE_MS })
  : new DisplayDriver({ probe, layout, kiosk, paceMs: PACE_MS, artifacts });
console.log(`driven by ${driver.method}`);

function record(flows, blockLatencies) {
  const reading = { flows, at: Date.now(), kiosk: readKiosk(kiosk.hostPid), load: loadAverage() };
  if (blockLatencies?.length > 0) {
    reading.medianMs = quantile(blockLatencies, 0.5);
    reading.p90Ms = quantile(blockLatencies, 0.9);
  }
  readings.push(reading);
  const cell = (p) => (p ? `${(p.anonKiB / 1024).toFixed(1).padStart(6)} ${String(p.fds).padStart(3)} ${String(p.threads).padStart(3)}` : "     -   -   -");
  if (readings.length === 1) {
    console.log("");
    console.log("            host (own MiB, fds, threads)  web process           network process       touch -> number (ms)");
    console.log(" flows      MiB   fds thr                 MiB   fds thr         MiB   fds thr         median   p90   elapsed  load");
  }
  const times = blockLatencies?.length > 0 ? `${reading.medianMs.toFixed(0).padStart(6)} ${reading.p90Ms.toFixed(0).padStart(5)}` : "     -     -";
  console.log(
    `${String(flows).padStart(6)}   ${cell(reading.kiosk.host)}          ${cell(reading.kiosk.web)}     ${cell(reading.kiosk.network)}        ${times}  ${elapsed().padStart(8)}  ${reading.load}`,
  );
}

// Service and priority of flow n (from 1): every service in turn, then the next priority.
const choice = (flow) => ({ service: (flow - 1) % services, priority: Math.floor((flow - 1) / services) % priorities });

let flow = 0;
let issued = 0; // flows that took a ticket
try {
  // ---- the kiosk opens on the attract loop ----
  await kiosk.healthScreen("attract", 60_000);
  await sleep(REST_MS);
  record(0, null);
  flow = await driver.begin({ flows: FLOWS, choice });
  issued = flow;
  if (flow === 0) await driver.leaveAttract();
  let block = [];
  while (flow < FLOWS) {
    const visit = opts.browse ? driver.browse(choice(flow + 1)) : driver.flow(choice(flow + 1));
    const latency = await visit.catch((error) => {
      throw new Error(`flow ${flow + 1}: ${error.message}`);
    });
    if (latency !== null) {
      latencies.push(latency);
      block.push(latency);
      issued += 1;
    }
    flow += 1;
    if (flow % EVERY === 0 || flow === FLOWS) {
      // Left alone, the kiosk brings the attract loop back by itself.
      await driver.awaitAttract(ATTRACT_WAIT_MS);
      await sleep(REST_MS);
      record(flow, block);
      block = [];
      if (flow < FLOWS) await driver.leaveAttract();
    }
  }
  // Left alone longer at the end: what comes back by itself was garbage or
  // caches waiting for their time, what stays was kept.
  const finalRestMs = Number(opts["final-rest"]);
  if (!failed && finalRestMs > 0) {
    const end = Date.now() + finalRestMs;
    while (Date.now() < end) {
      await sleep(Math.min(60_000, end - Date.now()));
      const { web } = readKiosk(kiosk.hostPid);
      console.log(`  resting: web process ${(web.anonKiB / 1024).toFixed(1)} MiB after ${Math.round((finalRestMs - (end - Date.now())) / 1000)} s`);
    }
  }
} catch (error) {
  failed = error;
}

// ---- what was printed, what the server issued ----
const health = kiosk.health();
await kiosk.stop();
driver.close();
probe.close();
const jobs = kiosk.jobs();
const tickets = await kiosk.tickets().catch((error) => {
  console.error(`soak: cannot read the server's tickets: ${error.message}`);
  return [];
});
const flowsDone = flow;
writeFileSync(join(artifacts, "readings.json"), JSON.stringify({ method: driver.method, layout, signatures: Object.fromEntries(driver.signatures ?? []), readings, latencies }, null, 1));

console.log("");
console.log(`${flowsDone} flows in ${elapsed()}; load average at the end ${loadAverage()}; repeated touches ${driver.repeatedTouches}`);
if (failed) console.log(`STOPPED: ${failed.message}`);

const verdicts = [];
const verdict = (ok, text) => {
  verdicts.push(ok);
  console.log(`  ${text} (${ok ? "met" : "MISSED"})`);
};

const base = readings.find((r) => r.flows >= AFTER);
const later = readings.filter((r) => r.flows >= AFTER);
if (base && later.length >= 2) {
  console.log(`after the first ${base.flows} flows (${later.length} readings, least squares):`);
  for (const kind of ["host", "web", "network"]) {
    const points = later.filter((r) => r.kiosk[kind]).map((r) => ({ x: r.flows, y: r.kiosk[kind].anonKiB }));
    const perFlow = slope(points);
    verdict(perFlow < TARGET_KIB_PER_FLOW, `${kind.padEnd(8)} own memory ${perFlow.toFixed(2).padStart(7)} KiB a flow (target < ${TARGET_KIB_PER_FLOW})`);
  }
  const last = later.at(-1);
  const ratio = last.kiosk.web.anonKiB / base.kiosk.web.anonKiB;
  verdict(
    ratio <= TARGET_WEB_RATIO,
    `web      own memory after ${last.flows} flows ${(last.kiosk.web.anonKiB / 1024).toFixed(1)} MiB = ${ratio.toFixed(3)} x after ${base.flows} (target <= ${TARGET_WEB_RATIO})`,
  );
  // Pools start and end threads as they please, so one reading proves
  // nothing: flat is the second half of the readings lying, by its median,
  // within the first half's range. What grows steadily leaves that range.
  const half = Math.ceil(later.length / 2);
  for (const kind of ["host", "web", "network"]) {
    for (const what of ["fds", "threads"]) {
      const values = later.map((r) => r.kiosk[kind][what]);
      const first = Math.max(...values.slice(0, half));
      const second = quantile(values.slice(half), 0.5);
      verdict(
        second <= first,
        `${kind.padEnd(8)} ${what.padEnd(7)} ${values.slice(0, half).join(" ")} | ${values.slice(half).join(" ")} (flat: median of the second half ${second} <= ${first}, the most of the first)`,
      );
    }
  }
} else {
  console.log(`too few readings after ${AFTER} flows for slopes`);
}

// Every flow's ticket on the paper, the server's numbers without a gap.
const labels = jobs.map(printedLabel);
const serverLabels = tickets.map((t) => t.label);
verdict(jobs.length === issued, `tickets printed ${jobs.length} for ${issued} flows that took one`);
verdict(
  labels.length === serverLabels.length && labels.every((label, i) => label === serverLabels[i]),
  `printed labels are the server's, in order (${labels.slice(0, 2).join(", ")} … ${labels.slice(-1)})`,
);
let gaps = 0;
for (let i = 1; i < tickets.length; i++) {
  const same = tickets[i].day === tickets[i - 1].day;
  if (same ? tickets[i].number !== tickets[i - 1].number + 1 : tickets[i].number !== 1) gaps += 1;
}
verdict(tickets.length === issued && gaps === 0 && (tickets[0]?.number ?? 1) === 1, `server issued ${tickets.length} numbers, ${gaps} gaps`);
verdict(health?.tickets?.since_start === issued, `health record: ${health?.tickets?.since_start} tickets since start`);
if (latencies.length > 0) {
  console.log(`touch on the priority -> number on screen over ${latencies.length} flows: median ${quantile(latencies, 0.5).toFixed(0)} ms, 90th percentile ${quantile(latencies, 0.9).toFixed(0)} ms`);
}
console.log(`kiosk log: ${opts.keep ? kiosk.logPath : "(removed; --keep keeps it)"}; readings: ${join(artifacts, "readings.json")}`);
if (!opts.keep) work.dispose();
process.exit(failed || verdicts.some((ok) => !ok) ? 1 : 0);
