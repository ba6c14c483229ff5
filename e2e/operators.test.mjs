// What the people who run the kiosks see, in the real host: the kiosk rests on
// its attract loop while its printer fails in each way a printer reports, and
// `turnora-ctl status` (its exit code, its printer line, its Prometheus
// sample) says what the visitor would see; once the printer is mended the
// record is healthy again by itself. The host reaches the suite's scheduler
// through a link that the test removes to take the scheduler away.
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startDevserver } from "./lib/devserver.mjs";
import { invoke, startDriver, startHost, tempFolder } from "./lib/host.mjs";
import { shown, tap } from "./lib/kiosk.mjs";
import { captureDir, directPrinter, setPrinterState, turnoraCtl } from "./lib/printer.mjs";
import { waitUntil } from "./lib/wait.mjs";

const STEP = { timeout: 240000 };

/** `turnora-ctl status ARGS` on the kiosk's state folder: { code, out }. */
function ctlStatus(stateHome, args = []) {
  return new Promise((resolveStatus) => {
    execFile(turnoraCtl(), ["status", ...args], { env: { ...process.env, XDG_STATE_HOME: stateHome } }, (error, stdout) =>
      resolveStatus({ code: error ? error.code : 0, out: stdout }),
    );
  });
}

describe("what operators see of the printer, in the real host", () => {
  let driver;
  let devserver;
  let folder;
  let session;
  let schedulerLink;
  let stateHome;

  const scheduler = (up) => {
    rmSync(schedulerLink, { force: true });
    if (up) symlinkSync(process.env.CUPS_SERVER, schedulerLink);
  };

  before(async () => {
    captureDir();
    setPrinterState("Rede", "");
    folder = tempFolder();
    stateHome = join(folder.path, "state");
    schedulerLink = join(folder.path, "cups.sock");
    scheduler(true);
    devserver = await startDevserver();
    driver = await startDriver({ env: { CUPS_SERVER: schedulerLink, XDG_STATE_HOME: stateHome } });
    const settings = join(folder.path, "totem.conf");
    writeFileSync(settings, `[totem]\ndirect_printers = ${directPrinter("Rede")}\n`);
    session = await startHost(driver, { dataDir: join(folder.path, "web"), args: ["--config", settings] });
    assert.deepEqual(await invoke(session, "save_totem_token", { token: "demo-norte" }), { ok: null });
  });

  after(async () => {
    scheduler(true);
    setPrinterState("Rede", "");
    await invoke(session, "remove_totem_token").catch(() => {});
    await session?.delete().catch(() => {});
    await driver?.stop();
    await devserver?.stop();
    await folder?.dispose();
  });

  test("each printer fault in turnora-ctl status and its Prometheus text, then healthy again by itself", STEP, async () => {
    const rede = directPrinter("Rede");
    const cases = [
      { what: "a queue that prints", printer: "Recepcao", fail() {}, mend() {}, state: "ready", reasons: [] },
      {
        what: "its queue stopped",
        printer: "Recepcao",
        fail: () => execFileSync("cupsdisable", ["Recepcao"]),
        mend: () => execFileSync("cupsenable", ["Recepcao"]),
        state: "unavailable",
        reasons: ["stopped"],
      },
      {
        what: "its queue rejecting jobs",
        printer: "Recepcao",
        fail: () => execFileSync("cupsreject", ["Recepcao"]),
        mend: () => execFileSync("cupsaccept", ["Recepcao"]),
        state: "unavailable",
        reasons: ["not-accepting-jobs"],
      },
      {
        what: "a direct printer out of paper",
        printer: rede,
        fail: () => setPrinterState("Rede", "paper-end"),
        mend: () => setPrinterState("Rede", ""),
        state: "unavailable",
        reasons: ["media-empty"],
      },
      {
        what: "the scheduler gone",
        printer: "Recepcao",
        fail: () => scheduler(false),
        mend: () => scheduler(true),
        state: "unavailable",
        reasons: ["scheduler-unreachable"],
      },
    ];
    for (const c of cases) {
      await session.execute(`localStorage.setItem("selected_printer", arguments[0]);`, [c.printer]);
      c.fail();
      // A new start rests on the attract loop, which asks the printer at once.
      await session.command("POST", "/refresh", {});
      const expectedCode = c.state === "unavailable" ? 1 : 0;
      const seen = await waitUntil(
        async () => {
          const text = await ctlStatus(stateHome);
          return text.code === expectedCode && text.out.includes(`${c.printer}: ${c.state}`) ? text : null;
        },
        { what: `${c.what}: turnora-ctl status exit ${expectedCode}`, timeoutMs: 30000, intervalMs: 250 },
      );
      if (c.state !== "ready") {
        assert.ok(
          seen.out.includes(`printer ${c.printer} is ${c.state} (${c.reasons.join(", ")})`),
          `${c.what}: the printer named with its state and reasons in\n${seen.out}`,
        );
      }
      const prometheus = await ctlStatus(stateHome, ["--prometheus"]);
      const samples = prometheus.out.split("\n").filter((line) => line.startsWith("turnora_totem_printer_state{"));
      const labels = `printer="${c.printer}",state="${c.state}"`;
      assert.deepEqual(
        samples,
        c.reasons.length === 0
          ? [`turnora_totem_printer_state{${labels}} 1`]
          : c.reasons.map((reason) => `turnora_totem_printer_state{${labels},reason="${reason}"} 1`),
        c.what,
      );
      assert.ok(prometheus.out.includes("\nturnora_totem_printer_checked_timestamp_seconds "), c.what);

      // Mended: the kiosk finds out by itself (it asks every few seconds
      // while it cannot print) and the record is healthy again.
      c.mend();
      await waitUntil(
        async () => {
          const text = await ctlStatus(stateHome);
          return text.code === 0 && text.out.includes(`${c.printer}: ready`) ? text : null;
        },
        { what: `${c.what}: healthy again`, timeoutMs: 30000, intervalMs: 250 },
      );
    }
    await tap(session, ".attract-cta .big-btn");
    await shown(session, ".welcome-title", { text: "Bem-vindo." });
  });
});
