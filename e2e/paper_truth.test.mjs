// A number on the screen means a ticket in the visitor's hand, or the visitor
// is told so, with the number and its QR code: in the real host, with a
// printer that fails between the check before a ticket and its print, and
// with a printer switched off behind its CUPS queue while visitors keep
// coming. e2e/run provides the CUPS queues Recepcao and Termica_Totem (each a
// virtual printer) and the network printer Rede reached without CUPS.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startDevserver } from "./lib/devserver.mjs";
import { invoke, startDriver, startHost, tempFolder } from "./lib/host.mjs";
import { shown, snapshot, tap } from "./lib/kiosk.mjs";
import { captureDir, directPrinter, jobsOf, readQrCodes, setPrinterState } from "./lib/printer.mjs";
import { waitUntil } from "./lib/wait.mjs";

const STEP = { timeout: 240000 };
const FAILED = "Não foi possível imprimir sua senha";
const PRINTED = "Retire seu papel abaixo";
const UNAVAILABLE = "Emissão de senhas indisponível";

/** Runs a CUPS administration command against the suite's scheduler. */
function admin(program, args) {
  execFileSync(program, args, { stdio: "ignore" });
}

/** A loopback port that nothing listens on. */
function closedPort() {
  return new Promise((resolvePort) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

/** socket://… of one of the suite's virtual printers behind a CUPS queue. */
function virtualPrinterUri(name) {
  return `socket://127.0.0.1:${readFileSync(join(captureDir(), `${name}.port`), "utf8").trim()}`;
}

describe("the truth about the paper, in the real host", () => {
  let driver;
  let devserver;
  let profile;
  let session;

  const chooseInPage = (printer) =>
    session.execute(`localStorage.setItem("selected_printer", arguments[0]);`, [printer]);
  const pageText = () => session.execute(`return document.body.innerText;`);

  /** From the welcome screen to the choice of priority; the number, or null when none came. */
  async function takeATicket() {
    await tap(session, ".big-btn", { text: "Toque para retirar sua senha →" });
    await tap(session, ".service-btn .service-title", { text: "Atendimento Geral" });
    await tap(session, ".priority-btn .priority-title", { text: "Comum" });
    return waitUntil(
      () =>
        session.execute(`
          const number = document.querySelector(".printed-ticket .ticket-number");
          if (number) return number.textContent.trim();
          return document.querySelector(".unavailable-title") ? "" : null;
        `),
      { what: "a number or the unavailable screen", timeoutMs: 20000 },
    ).then((number) => number || null);
  }

  /** The issued screen's verdict on the paper once it is known: PRINTED or FAILED. */
  function paperVerdict() {
    return waitUntil(
      async () => {
        const text = await pageText();
        return [PRINTED, FAILED].find((verdict) => text.includes(verdict)) ?? null;
      },
      { what: "the paper's verdict on screen", timeoutMs: 15000 },
    );
  }

  before(async () => {
    captureDir();
    setPrinterState("Rede", "");
    devserver = await startDevserver();
    driver = await startDriver();
    profile = tempFolder();
    const settings = join(profile.path, "totem.conf");
    writeFileSync(settings, `[totem]\ndirect_printers = ${directPrinter("Rede")}\n`);
    session = await startHost(driver, { dataDir: join(profile.path, "web"), args: ["--config", settings] });
    await session.command("POST", "/window/rect", { width: 1366, height: 768 });
    assert.deepEqual(await invoke(session, "save_totem_token", { token: "demo-norte" }), { ok: null });
    await chooseInPage("Recepcao");
    await session.command("POST", "/refresh", {});
    await tap(session, ".attract-cta .big-btn", { timeoutMs: 15000 });
  });

  after(async () => {
    setPrinterState("Rede", "");
    await devserver?.clearFaults().catch(() => {});
    await invoke(session, "remove_totem_token").catch(() => {});
    await session?.delete().catch(() => {});
    await driver?.stop();
    await devserver?.stop();
    await profile?.dispose();
  });

  test("a printer that fails between the check and the print: the visitor is told, with the number and its code", STEP, async () => {
    const rede = directPrinter("Rede");
    const cases = [
      { what: "a printer that prints", printer: "Recepcao", fail() {}, mend() {}, verdict: PRINTED },
      {
        what: "its queue stopped",
        printer: "Recepcao",
        fail: () => admin("cupsdisable", ["Recepcao"]),
        mend: () => admin("cupsenable", ["Recepcao"]),
        verdict: FAILED,
      },
      ...[
        ["a direct printer out of paper", "paper-end"],
        ["a direct printer closing at the first byte", "closing"],
        ["a direct printer resetting", "resetting"],
        ["a direct printer never reading", "stuck"],
      ].map(([what, words]) => ({
        what,
        printer: rede,
        fail: () => setPrinterState("Rede", words),
        mend: () => setPrinterState("Rede", ""),
        verdict: FAILED,
      })),
    ];
    let codeRead = false;
    for (const c of cases) {
      await chooseInPage(c.printer);
      await shown(session, ".welcome-title", { text: "Bem-vindo." });
      // The ticket request waits at the server until the printer has failed:
      // the check before it found the printer ready.
      await devserver.addFault({ route: "POST /api/tickets", hold: true, times: 1 });
      await tap(session, ".big-btn", { text: "Toque para retirar sua senha →" });
      await tap(session, ".service-btn .service-title", { text: "Atendimento Geral" });
      await tap(session, ".priority-btn .priority-title", { text: "Comum" });
      await waitUntil(async () => (await pageText()).includes("Gerando sua senha"), { what: "the issuing screen" });
      await new Promise((r) => setTimeout(r, 2000));
      c.fail();
      await devserver.clearFaults();
      try {
        await shown(session, ".printed-ticket .ticket-number");
        const label = await session.execute(`return document.querySelector(".printed-ticket .ticket-number").textContent.trim();`);
        assert.match(label, /^[A-Z]+\d+$/, c.what);
        const verdict = await paperVerdict();
        assert.equal(verdict, c.verdict, c.what);
        const text = await pageText();
        assert.ok(text.includes(label), `${c.what}: the number stays on screen`);
        if (c.verdict === FAILED) {
          assert.doesNotMatch(text, /Retire seu papel/, `${c.what}: no text tells the visitor to take a paper`);
          await shown(session, ".screen-qr");
          if (!codeRead) {
            const picture = await snapshot(session, "22-print-failed");
            const codes = await readQrCodes(picture);
            assert.equal(codes.length, 1, "the ticket's code is on screen");
            assert.ok(codes[0].startsWith(devserver.origin), `the tracking address, not ${codes[0]}`);
            codeRead = true;
          }
        } else {
          assert.equal(await session.execute(`return document.querySelector(".screen-qr");`), null);
        }
      } finally {
        c.mend();
      }
      await tap(session, ".done-actions button", { text: "Concluir" });
    }
  });

  // One outage of each kind a printer behind a CUPS queue has: a network
  // printer switched off (the kiosk asks it before each ticket, so nobody gets
  // a number), and a USB printer switched off (nothing can ask it, so the
  // first visitor's ticket is what shows it). Visitors come every 6 s.
  for (const outage of [
    { what: "a network printer switched off behind its queue", queue: "Desligada", off: async () => `socket://127.0.0.1:${await closedPort()}`, most: 0 },
    { what: "a USB printer switched off behind its queue", queue: "Apagada", off: async () => "usb://EPSON/TM-T20?serial=turnora-e2e", most: 1 },
  ]) {
    test(`${outage.what}: at most ${outage.most} visitor gets a number, and the kiosk issues again once it is back`, STEP, async () => {
      admin("lpadmin", ["-p", outage.queue, "-E", "-v", await outage.off()]);
      await chooseInPage(outage.queue);
      await shown(session, ".welcome-title", { text: "Bem-vindo." });
      const numbers = [];
      let arrival = Date.now();
      for (let visitor = 0; visitor < 5; visitor++) {
        const screen = await pageText();
        if (screen.includes(UNAVAILABLE)) continue;
        if (screen.includes("Concluir")) await tap(session, ".done-actions button", { text: "Concluir" });
        const number = await takeATicket();
        if (number) {
          numbers.push(number);
          assert.equal(await paperVerdict(), FAILED, "the visitor is told that the paper did not print");
          assert.doesNotMatch(await pageText(), /Retire seu papel/);
        }
        arrival += 6000;
        await new Promise((r) => setTimeout(r, Math.max(0, arrival - Date.now())));
      }
      assert.ok(numbers.length <= outage.most, `numbers without paper: ${numbers.join(", ")}`);
      await shown(session, ".unavailable-title", { text: UNAVAILABLE, timeoutMs: 15000 });

      // The printer is back (the queue now reaches a virtual printer): the
      // kiosk returns by itself and the next visitor's ticket prints. A
      // ticket given up on never does.
      const jobsBefore = jobsOf("Recepcao").length;
      admin("lpadmin", ["-p", outage.queue, "-v", virtualPrinterUri("Recepcao")]);
      await shown(session, ".attract-eyebrow", { text: "Parceiro da unidade", timeoutMs: 40000 });
      await tap(session, ".attract-cta .big-btn");
      const number = await takeATicket();
      assert.ok(number, "a number once the printer is back");
      assert.equal(await paperVerdict(), PRINTED);
      await new Promise((r) => setTimeout(r, 2000));
      const arrived = jobsOf("Recepcao").slice(jobsBefore).map((path) => readFileSync(path));
      const tickets = arrived.filter((bytes) => bytes.length > 2);
      assert.equal(tickets.length, 1, "only the last visitor's ticket printed");
      for (const given of numbers) {
        assert.ok(!tickets[0].includes(Buffer.from(given)), `${given} printed for nobody`);
      }
      assert.ok(
        arrived.every((bytes) => bytes.length > 2 || bytes.equals(Buffer.from([0x1b, 0x40]))),
        "anything else that reached the printer was a check that prints nothing",
      );
      await tap(session, ".done-actions button", { text: "Concluir" });
      admin("lpadmin", ["-x", outage.queue]);
    });
  }
});
