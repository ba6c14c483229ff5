// The page's own leftovers, seen by the engine's own tools: the same built
// page in Debian's Chromium, with the host played by a stand-in, through N
// visitor flows against a development central server (touches at the centres
// of the controls, the attract loop brought back by the page's idle timer
// every `every` flows). At each of those rests, after a full garbage
// collection: the JavaScript heap in use, the DOM's documents, nodes and
// event listeners, and the page's pending timers. Heap snapshots after the
// first rest and at the end are written to artifacts/soak/ (open them in
// Chromium's memory tool, or compare them with --compare), and the objects
// whose count grew between them are listed by constructor.
//
//   node page_heap.mjs --dist DIR [--flows N] [--every N] [--size WxH]
//   node page_heap.mjs --compare A.heapsnapshot B.heapsnapshot
// (TURNORA_BUILD_DIR names the build with the devserver, default build/test)
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";

import { REPO_ROOT } from "../../e2e/lib/host.mjs";
import { launchChromium } from "../../web/tools/chromium.mjs";
import { servePage } from "../lib/page_server.mjs";
import { SELECTORS, startLoopbackDevserver } from "./layout.mjs";
import { standInSnippet } from "./standin.mjs";

const { values: opts } = parseArgs({
  options: {
    dist: { type: "string" },
    flows: { type: "string", default: "600" },
    every: { type: "string", default: "100" },
    size: { type: "string", default: "1280x1024" },
    token: { type: "string", default: "demo-centro" },
    compare: { type: "boolean", default: false },
  },
  allowPositionals: true,
});

// ---- heap snapshots: objects by constructor ----

/** Count and self size of the objects of a heap snapshot, by type and name. */
function objectsByName(path) {
  const snapshot = JSON.parse(readFileSync(path, "utf8"));
  const { node_fields: fields, node_types: [types] } = snapshot.snapshot.meta;
  const width = fields.length;
  const at = (name) => fields.indexOf(name);
  const [typeAt, nameAt, sizeAt] = [at("type"), at("name"), at("self_size")];
  const byName = new Map();
  const nodes = snapshot.nodes;
  for (let i = 0; i < nodes.length; i += width) {
    const type = types[nodes[i + typeAt]];
    if (type === "hidden" || type === "synthetic") continue;
    const name = type === "object" || type === "native" || type === "closure" ? snapshot.strings[nodes[i + nameAt]] : `(${type})`;
    const key = `${type} ${name}`.slice(0, 100);
    const entry = byName.get(key) ?? { count: 0, size: 0 };
    entry.count += 1;
    entry.size += nodes[i + sizeAt];
    byName.set(key, entry);
  }
  return byName;
}

/** The kinds of object whose count grew from snapshot `a` to `b`, most grown first. */
export function compareSnapshots(a, b, limit = 25) {
  const before = objectsByName(a);
  const after = objectsByName(b);
  const grown = [];
  for (const [key, { count, size }] of after) {
    const was = before.get(key) ?? { count: 0, size: 0 };
    if (count > was.count) grown.push({ key, count: count - was.count, size: size - was.size });
  }
  grown.sort((x, y) => y.size - x.size);
  return grown.slice(0, limit);
}

if (opts.compare) {
  const [a, b] = process.argv.slice(-2);
  for (const { key, count, size } of compareSnapshots(a, b, 40)) {
    console.log(`${String(count).padStart(7)} more  ${String(size).padStart(9)} bytes  ${key}`);
  }
  process.exit(0);
}

if (!opts.dist) {
  console.error("usage: node page_heap.mjs --dist DIR [--flows N] [--every N] [--size WxH]");
  process.exit(2);
}
const FLOWS = Number(opts.flows);
const EVERY = Number(opts.every);
const [width, height] = opts.size.split("x").map(Number);
const artifacts = join(REPO_ROOT, "artifacts", "soak");
mkdirSync(artifacts, { recursive: true });

// Counts the page's pending timers: placed before the page's scripts.
const TIMER_COUNT = `<script>(() => {
  const live = new Set();
  const { setTimeout: st, clearTimeout: ct, setInterval: si, clearInterval: ci } = window;
  window.setTimeout = (fn, ms, ...rest) => { const id = st((...a) => { live.delete(id); if (typeof fn === "function") fn(...a); }, ms, ...rest); live.add(id); return id; };
  window.clearTimeout = (id) => { live.delete(id); ct(id); };
  window.setInterval = (fn, ms, ...rest) => { const id = si(fn, ms, ...rest); live.add(id); return id; };
  window.clearInterval = (id) => { live.delete(id); ci(id); };
  Object.defineProperty(window, "__pendingTimers", { get: () => live.size });
})();</script>`;

const server = await startLoopbackDevserver();
const web = await servePage(opts.dist, {
  headSnippet: () => TIMER_COUNT + standInSnippet({ serverUrl: server.api, token: opts.token, printMs: 20 }),
});
const browser = await launchChromium();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1, locale: "pt-BR" });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(`http://127.0.0.1:${web.port}/`);

  const click = async (selector, index = 0) => {
    const control = page.locator(selector).nth(index);
    await control.waitFor({ state: "visible" });
    await control.click();
  };
  const reading = async (flows) => {
    await cdp.send("HeapProfiler.collectGarbage");
    const { metrics } = await cdp.send("Performance.getMetrics");
    const metric = (name) => metrics.find((m) => m.name === name)?.value ?? NaN;
    const dom = await cdp.send("Memory.getDOMCounters");
    const timers = await page.evaluate(() => window.__pendingTimers);
    console.log(
      `${String(flows).padStart(6)}  ${(metric("JSHeapUsedSize") / 1024).toFixed(0).padStart(8)} KiB  ` +
        `${String(dom.documents).padStart(4)} ${String(dom.nodes).padStart(6)} ${String(dom.jsEventListeners).padStart(6)}  ${String(timers).padStart(5)}`,
    );
  };
  const snapshot = async (name) => {
    const path = join(artifacts, `${name}.heapsnapshot`);
    const chunks = [];
    const collect = ({ chunk }) => chunks.push(chunk);
    cdp.on("HeapProfiler.addHeapSnapshotChunk", collect);
    await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
    cdp.off("HeapProfiler.addHeapSnapshotChunk", collect);
    writeFileSync(path, chunks.join(""));
    return path;
  };

  await page.locator(SELECTORS.attractAdvert).waitFor({ state: "visible" });
  console.log(" flows   JS heap used  docs  nodes listeners timers   (after a full collection, on the attract loop)");
  await reading(0);
  const services = await (async () => {
    await page.mouse.click(width / 2, height / 2);
    await click(SELECTORS.welcomeStart);
    const count = await page.locator(SELECTORS.service).count();
    await click(".service-screen .stage-back-btn");
    return count;
  })();
  let first = null;
  for (let flow = 1; flow <= FLOWS; flow++) {
    const service = (flow - 1) % services;
    await click(SELECTORS.welcomeStart);
    await click(SELECTORS.service, service);
    await click(SELECTORS.priority, Math.floor((flow - 1) / services) % 2);
    await page.locator(".success-screen.is-printed").waitFor({ state: "visible" });
    await click(SELECTORS.done);
    if (flow % EVERY === 0) {
      await page.locator(SELECTORS.attractAdvert).waitFor({ state: "visible", timeout: 60_000 });
      await sleep(2000);
      await reading(flow);
      if (flow === EVERY) first = await snapshot(`page-${flow}`);
      if (flow === FLOWS) {
        const last = await snapshot(`page-${flow}`);
        if (first && first !== last) {
          console.log(`\ngrown from ${first} to ${last} (count, bytes, kind):`);
          for (const { key, count, size } of compareSnapshots(first, last)) {
            console.log(`${String(count).padStart(7)} ${String(size).padStart(9)}  ${key}`);
          }
        }
      }
      await page.mouse.click(width / 2, height / 2);
    }
  }
  if (errors.length > 0) console.log(`page errors: ${errors.join("; ")}`);
} finally {
  await browser.close();
  web.close();
  await server.stop();
}
