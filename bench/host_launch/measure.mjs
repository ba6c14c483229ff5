// Launch to page loaded, and the whole process tree's memory at rest, of the
// kiosk host and of Chromium in app mode showing the same built page.
//
// "Page loaded" is the page's own load event, observed the same way for both:
// a one-line script placed before every page script fetches a beacon address
// on a loopback server run here, and the clock stops when that request
// arrives. The host places it with --bench-beacon (a user script, as it places
// its bridge); for Chromium the server that serves the build folder adds it
// to index.html. Launch time runs from spawning the process to the beacon.
//
// Memory is the sum of PSS (/proc/PID/smaps_rollup) over the started process
// and every process it started (web, network, GPU, zygote, helpers), some
// seconds after the load, with the page idle.
//
// Then, unless --tickets 0, the host's tree at rest after start and after N
// tickets printed through print_ticket (tickets.mjs; needs the private CUPS
// scheduler with the virtual printer that ./run starts).
//
//   node measure.mjs --host BIN --dist DIR [--runs N] [--rest-ms MS] [--tickets N] [--printer NAME]
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";

import { servePage } from "../lib/page_server.mjs";
import { endGroup, loadAverage, treeMemory } from "../lib/process_tree.mjs";
import { memoryAfterTickets } from "./tickets.mjs";

const { values: opts } = parseArgs({
  options: {
    host: { type: "string" },
    dist: { type: "string" },
    runs: { type: "string", default: "5" },
    "rest-ms": { type: "string", default: "3000" },
    tickets: { type: "string", default: "500" },
    printer: { type: "string", default: "Recibo" },
    chromium: { type: "string", default: "chromium" },
  },
});
if (!opts.host || !opts.dist) {
  console.error("usage: node measure.mjs --host BIN --dist DIR [--runs N] [--rest-ms MS] [--tickets N] [--printer NAME]");
  process.exit(2);
}
const runs = Number(opts.runs);
const restMs = Number(opts["rest-ms"]);

const BEACON_SNIPPET = (address) =>
  `<script>addEventListener("load", () => { fetch(${JSON.stringify(address)}, { mode: "no-cors", cache: "no-store" }).catch(() => {}); }, { once: true });</script>`;

// ---- the loopback server: build folder for Chromium, and the beacon ----
const waiting = new Map(); // run id -> resolve(time)
const server = await servePage(opts.dist, {
  headSnippet: (url) => BEACON_SNIPPET(`/__loaded?run=${url.searchParams.get("run") ?? ""}`),
  extraRoute: (url, res) => {
    if (url.pathname !== "/__loaded") return false;
    const resolve = waiting.get(url.searchParams.get("run"));
    if (resolve) resolve(performance.now());
    res.writeHead(204, { "access-control-allow-origin": "*" });
    res.end();
    return true;
  },
});
const { port } = server;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- one launch ----
let runCounter = 0;
async function launch(kind, profile) {
  const run = `${kind}-${++runCounter}`;
  const beacon = `http://127.0.0.1:${port}/__loaded?run=${run}`;
  const [command, args] =
    kind === "host"
      ? [opts.host, ["--data-dir", profile, "--bench-beacon", beacon]]
      : [opts.chromium, [
          `--app=http://127.0.0.1:${port}/index.html?run=${run}`,
          "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
        ]];
  const loaded = new Promise((resolve) => waiting.set(run, resolve));
  const started = performance.now();
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr = (stderr + d).slice(-4000)));
  const exitedEarly = new Promise((r) => child.once("exit", (code) => r(code)));
  const outcome = await Promise.race([
    loaded.then((t) => ({ ms: t - started })),
    exitedEarly.then((code) => ({ error: `${kind} exited (${code}) before the page loaded\n${stderr}` })),
    sleep(30000).then(() => ({ error: `${kind}: no load within 30 s\n${stderr}` })),
  ]);
  waiting.delete(run);
  if (outcome.error) {
    await endGroup(child);
    throw new Error(outcome.error);
  }
  await sleep(restMs);
  const memory = treeMemory(child.pid);
  await endGroup(child);
  return { launchMs: outcome.ms, pssMiB: memory.pssMiB, processes: memory.processes };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const profiles = { host: mkdtempSync(join(tmpdir(), "bench-host-")), chromium: mkdtempSync(join(tmpdir(), "bench-chromium-")) };
const results = { host: [], chromium: [] };
try {
  // One warm-up each (first start fills the profile and the file cache), then
  // alternate so that both see the same machine.
  await launch("host", profiles.host);
  await launch("chromium", profiles.chromium);
  for (let i = 0; i < runs; i++) {
    for (const kind of ["host", "chromium"]) {
      const r = await launch(kind, profiles[kind]);
      results[kind].push(r);
      console.log(`${kind.padEnd(8)} run ${i + 1}: launch ${r.launchMs.toFixed(0)} ms, tree ${r.pssMiB.toFixed(1)} MiB PSS in ${r.processes} processes`);
    }
  }
} finally {
  server.close();
  for (const dir of Object.values(profiles)) rmSync(dir, { recursive: true, force: true });
}

const summary = (kind) => ({
  launch: median(results[kind].map((r) => r.launchMs)),
  pss: median(results[kind].map((r) => r.pssMiB)),
});
const ours = summary("host");
const peer = summary("chromium");
const launchRatio = ours.launch / peer.launch;
const pssRatio = ours.pss / peer.pss;
console.log("");
console.log(`medians of ${runs} runs          turnora-totem   chromium --app   ratio`);
console.log(`launch to page loaded   ${ours.launch.toFixed(0).padStart(9)} ms ${peer.launch.toFixed(0).padStart(13)} ms   ${launchRatio.toFixed(2)}x   (target <= 0.80x: ${launchRatio <= 0.8 ? "met" : "MISSED"})`);
console.log(`process tree PSS        ${ours.pss.toFixed(1).padStart(8)} MiB ${peer.pss.toFixed(1).padStart(12)} MiB   ${pssRatio.toFixed(2)}x   (target <= 200 MiB: ${ours.pss <= 200 ? "met" : "MISSED"})`);

const tickets = Number(opts.tickets);
if (tickets > 0) {
  const m = await memoryAfterTickets({ count: tickets, printer: opts.printer, restMs });
  console.log("");
  console.log(`turnora-totem tree after print_ticket x ${m.count} (WebDriver-driven; load average ${loadAverage()})`);
  console.log(`  at rest after start      ${m.startMiB.toFixed(1).padStart(7)} MiB PSS`);
  console.log(`  after 50 tickets         ${m.after50MiB.toFixed(1).padStart(7)} MiB PSS`);
  console.log(`  after ${String(m.count).padEnd(4)} tickets       ${m.afterAllMiB.toFixed(1).padStart(7)} MiB PSS   (target <= 150 MiB: ${Math.max(m.startMiB, m.afterAllMiB) <= 150 ? "met" : "MISSED"})`);
  // Pages of files are the engine's code and read-only data, shared where
  // processes map the same library: the tree's own memory is the rest.
  console.log(`  of it pages of files     ${m.fileMiB.toFixed(1).padStart(7)} MiB (libraries' code and data; own memory ${(m.afterAllMiB - m.fileMiB).toFixed(1)} MiB)`);
  console.log(`  by process at the end    ${[...m.byName].map(([name, mib]) => `${name} ${mib.toFixed(1)}`).join(", ")} MiB`);
  console.log(`  growth after ticket 50   ${m.perTicketKiB.toFixed(2).padStart(7)} KiB a ticket (target < 10 KiB: ${m.perTicketKiB < 10 ? "met" : "MISSED"})`);
  // Each process's own memory (anonymous pages), read every 50 tickets: where the growth is.
  for (const [kind, kib] of m.ownPerTicketKiB) {
    const target = kind === "host" ? ` (target < 1 KiB: ${kib < 1 ? "met" : "MISSED"})` : "";
    console.log(`  ${kind.padEnd(8)} own memory ${kib.toFixed(2).padStart(7)} KiB a ticket after the 50th${target}`);
  }
}
