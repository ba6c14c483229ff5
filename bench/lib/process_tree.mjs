// A started program and everything it started, read from /proc: who belongs
// to it, their memory (PSS) and the CPU time they have used. Benchmarks time
// whole process trees, because a browser engine does most of its work in
// helper processes that a tool timing only the parent would miss.
import { readFileSync, readdirSync } from "node:fs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Clock ticks a second of /proc/PID/stat's times (USER_HZ, 100 on Linux). */
export const TICKS_PER_SECOND = 100;

function statFields(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  // The command name in parentheses may hold spaces: fields start after it.
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

function processTable() {
  const table = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const fields = statFields(name);
      table.push({ pid: Number(name), ppid: Number(fields[1]), pgid: Number(fields[2]) });
    } catch {
      // ended meanwhile
    }
  }
  return table;
}

/** `root`, all its descendants, and anything left in its process group. */
export function treeOf(root) {
  const table = processTable();
  const members = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const p of table) {
      if (!members.has(p.pid) && (members.has(p.ppid) || p.pgid === root)) {
        members.add(p.pid);
        grew = true;
      }
    }
  }
  return [...members];
}

/**
 * Proportional set size of one process in KiB, and the part of it that is
 * pages of files (the code and read-only data of the program and its
 * libraries) rather than the process's own memory; zeros once it has ended.
 */
export function pssOf(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0);
    return { pssKiB: field("Pss"), fileKiB: field("Pss_File") };
  } catch {
    return { pssKiB: 0, fileKiB: 0 };
  }
}

/** The short name of a process (its executable's base name), or "?" once it has ended. */
export function nameOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

/**
 * PSS of the whole tree of `root` in MiB (`fileMiB`: the part that is pages of
 * files), with the count and the share of each process.
 */
export function treeMemory(root) {
  const parts = treeOf(root).map((pid) => {
    const { pssKiB, fileKiB } = pssOf(pid);
    return { pid, name: nameOf(pid), pssMiB: pssKiB / 1024, fileMiB: fileKiB / 1024 };
  });
  const total = (key) => parts.reduce((sum, p) => sum + p[key], 0);
  return { pssMiB: total("pssMiB"), fileMiB: total("fileMiB"), processes: parts.length, parts };
}

/** CPU time (user + system, in clock ticks) one process has used so far; throws once it has ended. */
function cpuTicks(pid) {
  const fields = statFields(pid);
  // utime and stime are fields 14 and 15 of stat, 12 and 13 after the name.
  return Number(fields[11]) + Number(fields[12]);
}

/**
 * CPU time (user + system, in clock ticks) used so far by each live process of
 * the tree of `root`, keyed by pid. Compare two readings with cpuSince().
 */
export function treeCpu(root) {
  const reading = new Map();
  for (const pid of treeOf(root)) {
    try {
      reading.set(pid, { name: nameOf(pid), ticks: cpuTicks(pid) });
    } catch {
      // ended meanwhile
    }
  }
  return reading;
}

/**
 * CPU time (clock ticks) used so far by the given processes together, cheap
 * enough to read many times a second; one that has ended counts nothing.
 */
export function ticksOf(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      ticks += cpuTicks(pid);
    } catch {
      // ended meanwhile
    }
  }
  return ticks;
}

/**
 * CPU seconds the tree used between two readings, in total and by process
 * name. A process that started in between counts from zero; one that ended in
 * between is missing from `after` and its last part is lost (a tree at rest
 * neither starts nor ends processes).
 */
export function cpuSince(before, after) {
  let ticks = 0;
  const byName = new Map();
  for (const [pid, { name, ticks: now }] of after) {
    const used = now - (before.get(pid)?.ticks ?? 0);
    ticks += used;
    byName.set(name, (byName.get(name) ?? 0) + used);
  }
  const seconds = (t) => t / TICKS_PER_SECOND;
  return {
    seconds: seconds(ticks),
    byName: [...byName].map(([name, t]) => ({ name, seconds: seconds(t) })).sort((a, b) => b.seconds - a.seconds),
  };
}

/**
 * Ends the process group that `child` (spawned with detached: true) leads:
 * SIGTERM, up to 5 s for the leader to go, then SIGKILL for whatever is left.
 */
export async function endGroup(child) {
  const exited = new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once("exit", r)));
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {
    // already gone
  }
  const timedOut = await Promise.race([exited.then(() => false), sleep(5000).then(() => true)]);
  if (timedOut) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // already gone
    }
    await exited;
  }
  // Helpers that outlived the leader (same group) go too.
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {
    // none left
  }
}

/** The load averages over 1, 5 and 15 minutes, as the kernel reports them. */
export function loadAverage() {
  return readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
}
