// The host's whole process tree (PSS) at rest after start, after 50 tickets
// and after N tickets, printed one after the other through print_ticket on a
// virtual printer of a private CUPS scheduler, as the page prints them. The
// host is driven with the end-to-end suite's helpers (WebDriver), so it runs
// in automation mode; the driver itself is not counted.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { invoke, startDriver, startHost, tempFolder } from "../../e2e/lib/host.mjs";
import { treeMemory } from "../lib/process_tree.mjs";
import { readKiosk, slope } from "../soak/readings.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const here = new URL(".", import.meta.url).pathname;
const TICKET = JSON.parse(readFileSync(join(here, "../ticket_compose/ticket.json"), "utf8"));

/** The host's process id: the driver's child running turnora-totem. */
function hostPid(driverPid) {
  for (const name of readFileSync(`/proc/${driverPid}/task/${driverPid}/children`, "utf8").trim().split(/\s+/)) {
    try {
      if (readFileSync(`/proc/${name}/comm`, "utf8").trim().startsWith("turnora-totem")) return Number(name);
    } catch {
      // ended meanwhile
    }
  }
  throw new Error("no turnora-totem under WebKitWebDriver");
}

/**
 * Prints `count` tickets to `printer` and reads the tree's PSS at rest (after
 * `restMs`) after start, after 50 tickets and at the end.
 * Gives { startMiB, after50MiB, afterAllMiB, fileMiB, count, perTicketKiB, byName, ownPerTicketKiB }
 * (fileMiB: the part of the last reading that is pages of files; byName: the
 * last reading's MiB by process name; ownPerTicketKiB: by process (host, web,
 * network), the growth of its own memory, its anonymous pages, a ticket after
 * the 50th).
 */
export async function memoryAfterTickets({ count, printer, restMs }) {
  const profile = tempFolder("bench-tickets-");
  const driver = await startDriver();
  try {
    const session = await startHost(driver, { dataDir: profile.path });
    try {
      const pid = hostPid(driver.pid);
      let last = { parts: [], fileMiB: 0 };
      let own = null;
      const atRest = async () => {
        await sleep(restMs);
        last = treeMemory(pid);
        own = readKiosk(pid);
        return last.pssMiB;
      };
      const startMiB = await atRest();
      let after50MiB = startMiB;
      const owns = [];
      for (let i = 1; i <= count; i++) {
        const payload = { ...TICKET, printer_name: printer, ticket_id: TICKET.ticket_id + i, ticket_number: i };
        const outcome = await invoke(session, "print_ticket", { payload });
        if (!("ok" in outcome)) throw new Error(`ticket ${i} failed: ${outcome.error}`);
        if (i === Math.min(50, count)) after50MiB = await atRest();
        // Own memory every 50 tickets after the 50th, for its slope.
        if (i >= 50 && i % 50 === 0 && i < count) {
          await atRest();
          owns.push({ tickets: i, own });
        }
      }
      const afterAllMiB = await atRest();
      owns.push({ tickets: count, own });
      const perTicketKiB = count > 50 ? ((afterAllMiB - after50MiB) * 1024) / (count - 50) : 0;
      const ownPerTicketKiB = new Map();
      for (const kind of Object.keys(own)) {
        const points = owns.filter((r) => r.own[kind]).map((r) => ({ x: r.tickets, y: r.own[kind].anonKiB }));
        if (points.length >= 2) ownPerTicketKiB.set(kind, slope(points));
      }
      const byName = new Map();
      for (const p of last.parts) byName.set(p.name, (byName.get(p.name) ?? 0) + p.pssMiB);
      return { startMiB, after50MiB, afterAllMiB, fileMiB: last.fileMiB, count, perTicketKiB, byName, ownPerTicketKiB };
    } finally {
      await session.delete();
    }
  } finally {
    await driver.stop();
    await profile.dispose();
  }
}
