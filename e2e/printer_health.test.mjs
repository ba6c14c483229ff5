// The kiosk never gives a visitor a number its printer cannot print: in the
// real host, with a network receipt printer reached without CUPS (the virtual
// printer "Rede" of e2e/run, on tcp://127.0.0.1:PORT) chosen in the printer
// modal, named in a settings file. The printer runs out of paper: a touch shows the unavailable screen
// and the central server is asked for no ticket. The paper is back: the kiosk
// returns to the attract loop by itself and issues tickets again.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startDevserver } from "./lib/devserver.mjs";
import { invoke, startDriver, startHost, tempFolder } from "./lib/host.mjs";
import { gone, present, printerOptionTexts, shown, snapshot, tap, textsOf } from "./lib/kiosk.mjs";
import { captureDir, directPrinter, jobsOf, setPrinterState, waitForJob } from "./lib/printer.mjs";

const STEP = { timeout: 90000 };
const PRINTER = "Rede";
const UNAVAILABLE_TITLE = "Emissão de senhas indisponível";
const UNAVAILABLE_TEXT = "Não é possível imprimir senhas no momento. Por favor, dirija-se ao atendimento.";

/** How many tickets the central server was asked for so far. */
function ticketRequests(devserver) {
  return devserver.log().split("\n").filter((line) => line.startsWith("[devserver] POST /api/tickets ")).length;
}

/** A visitor's flow from the welcome screen to the choice of priority. */
async function takeATicket(session) {
  await tap(session, ".big-btn", { text: "Toque para retirar sua senha →" });
  await tap(session, ".service-btn .service-title", { text: "Atendimento Geral" });
  await tap(session, ".priority-btn .priority-title", { text: "Comum" });
}

describe("the printer's health in the real host", () => {
  let driver;
  let devserver;
  let profile;
  let session;
  let printer;

  before(async () => {
    captureDir();
    printer = directPrinter(PRINTER);
    setPrinterState(PRINTER, "");
    devserver = await startDevserver();
    driver = await startDriver();
    profile = tempFolder();
    // The operator names the network printer in the settings; the host lists it after the CUPS queues.
    const settings = join(profile.path, "totem.conf");
    writeFileSync(settings, `[totem]\ndirect_printers = ${printer}\n`);
    session = await startHost(driver, { dataDir: profile.path, args: ["--config", settings] });
    await session.command("POST", "/window/rect", { width: 1920, height: 1080 });
    assert.deepEqual(await invoke(session, "save_totem_token", { token: "demo-norte" }), { ok: null });
    await session.command("POST", "/refresh", {});
  });

  after(async () => {
    setPrinterState(PRINTER, "");
    await invoke(session, "remove_totem_token").catch(() => {});
    await session?.delete().catch(() => {});
    await driver?.stop();
    await devserver?.stop();
    await profile?.dispose();
  });

  test("the printer modal shows each printer's state; the network printer is chosen", STEP, async () => {
    await shown(session, "#printer-modal-title", { text: "Selecionar Impressora" });
    const option = `.printer-modal-overlay select option[value="${printer}"]`;
    await present(session, option);
    await shown(session, ".printer-modal-overlay select");
    // Each printer is asked for its state once the list is there.
    const texts = await printerOptionTexts(session);
    assert.deepEqual(texts, [
      "(Selecione uma impressora)",
      "Recepcao · pronta",
      "Termica_Totem (padrão) · pronta",
      `${printer} · pronta`,
    ]);
    await (await present(session, option)).click();
    await shown(session, ".printer-modal-status", { text: `A impressora ${printer} está pronta.` });
    await tap(session, ".printer-modal-actions .setup-btn:not([disabled])", { text: "Confirmar e Continuar" });
    await gone(session, ".printer-modal-overlay");
    assert.deepEqual(await invoke(session, "get_printer_status", { printer_name: printer }), {
      ok: { name: printer, state: "ready", reasons: [], message: `A impressora ${printer} está pronta.` },
    });
  });

  test("out of paper: no ticket is asked for, and a touch shows the unavailable screen", STEP, async () => {
    await shown(session, ".welcome-title", { text: "Bem-vindo." });
    setPrinterState(PRINTER, "paper-end");
    const requests = ticketRequests(devserver);
    const jobs = jobsOf(PRINTER).length;

    // A visitor who started before the paper ran out: the check just before
    // the ticket is asked for stops it.
    await takeATicket(session);
    await shown(session, ".unavailable-title", { text: UNAVAILABLE_TITLE });

    // The next start opens on the attract loop, which asks the printer at
    // once; a touch shows the unavailable screen instead of the welcome.
    await session.command("POST", "/refresh", {});
    await tap(session, ".attract-cta .big-btn", { timeoutMs: 15000 });
    await shown(session, ".unavailable-title", { text: UNAVAILABLE_TITLE });
    await shown(session, ".unavailable-text", { text: UNAVAILABLE_TEXT });
    assert.deepEqual(await textsOf(session, ".welcome-title"), []);
    await snapshot(session, "21-printer-unavailable");
    assert.equal(ticketRequests(devserver), requests, "the central server was asked for a ticket");
    assert.equal(jobsOf(PRINTER).length, jobs, "the printer got a job");

    // The operator sees why in the menu (a unit without a PIN).
    await tap(session, ".menu-toggle-btn");
    await shown(session, ".menu-printer-status", {
      text: `A impressora ${printer} está sem papel: coloque uma bobina nova.`,
    });
    await tap(session, ".menu-toggle-btn");
    await gone(session, ".menu-dropdown");
    await shown(session, ".unavailable-title", { text: UNAVAILABLE_TITLE });
  });

  test("the paper is back: the kiosk returns by itself and issues tickets again", STEP, async () => {
    const requests = ticketRequests(devserver);
    const jobs = jobsOf(PRINTER).length;
    setPrinterState(PRINTER, "");
    // No touch on the settings: the kiosk asks the printer again by itself.
    await shown(session, ".attract-eyebrow", { text: "Parceiro da unidade", timeoutMs: 20000 });
    assert.deepEqual(await textsOf(session, ".unavailable-title"), []);
    await tap(session, ".attract-cta .big-btn");
    await takeATicket(session);
    await shown(session, ".printed-ticket .ticket-number");
    assert.equal(ticketRequests(devserver), requests + 1);
    const { bytes } = await waitForJob(PRINTER, jobs + 1);
    assert.equal(bytes.subarray(0, 2).toString("hex"), "1b40", "a ticket starts by initialising the printer");
    assert.equal(bytes.subarray(-4).toString("hex"), "1d564110", "a ticket ends with the cut");
  });
});
