// What each process of the kiosk holds, read from /proc: its own memory (the
// anonymous pages of smaps_rollup: heap, JavaScript heap, stacks; not PSS,
// which moves with whatever else maps the same libraries), its open file
// descriptors and its threads. And the arithmetic the soak's verdicts need.
import { readFileSync, readdirSync } from "node:fs";

import { nameOf, treeOf } from "../lib/process_tree.mjs";

// The kiosk's processes by the name the kernel keeps (15 characters at most).
const KINDS = [
  ["host", (name) => name.startsWith("turnora-totem")],
  ["web", (name) => name.startsWith("WebKitWebProces")],
  ["network", (name) => name.startsWith("WebKitNetworkPr")],
  ["gpu", (name) => name.startsWith("WebKitGPUProces")],
];

const kindOf = (name) => KINDS.find(([, test]) => test(name))?.[0] ?? null;

function anonymousKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  return Number(/^Anonymous:\s+(\d+) kB/m.exec(rollup)?.[1] ?? NaN);
}

function threadsOf(pid) {
  return Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? NaN);
}

const fdsOf = (pid) => readdirSync(`/proc/${pid}/fd`).length;

/**
 * One reading of the kiosk started as `hostPid`: by kind (host, web,
 * network, gpu when there is one) { pid, anonKiB, fds, threads }. Helpers of
 * the sandbox (bwrap, the D-Bus proxy) are left out: they hold no page.
 */
export function readKiosk(hostPid) {
  const reading = {};
  for (const pid of treeOf(hostPid)) {
    const kind = kindOf(nameOf(pid));
    if (!kind) continue;
    try {
      const entry = { pid, anonKiB: anonymousKiB(pid), fds: fdsOf(pid), threads: threadsOf(pid) };
      if (reading[kind]) throw new Error(`two ${kind} processes (${reading[kind].pid} and ${pid})`);
      reading[kind] = entry;
    } catch (error) {
      if (error.code !== "ENOENT" && error.code !== "ESRCH") throw error;
    }
  }
  return reading;
}

/** The least-squares slope of y over x. */
export function slope(points) {
  const n = points.length;
  if (n < 2) return NaN;
  const mx = points.reduce((s, p) => s + p.x, 0) / n;
  const my = points.reduce((s, p) => s + p.y, 0) / n;
  let sxy = 0;
  let sxx = 0;
  for (const p of points) {
    sxy += (p.x - mx) * (p.y - my);
    sxx += (p.x - mx) ** 2;
  }
  return sxx === 0 ? NaN : sxy / sxx;
}

/** The q-quantile (0..1) of `values`, nearest rank. */
export function quantile(values, q) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}
