// The whole kiosk in the real host: first setup, printer choice, a visitor's
// ticket on the virtual receipt printer, the PIN-guarded menu, a restart, the
// central server going away and coming back, and a new token. One kiosk is
// followed from its first start to the end, so the tests run in order and
// build on each other. e2e/run provides the display, the Secret Service and a
// private CUPS scheduler with the two virtual queues below, "Termica_Totem"
// the default.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { join } from "node:path";

import { startDevserver } from "./lib/devserver.mjs";
import { statusBecomes } from "./lib/health.mjs";
import { invoke, startDriver, startHost, tempFolder } from "./lib/host.mjs";
import {
  ARTIFACTS_DIR,
  gone,
  hostGone,
  present,
  printerOptionTexts,
  shown,
  snapshot,
  storedSetting,
  tap,
  textsOf,
  typeInto,
} from "./lib/kiosk.mjs";
import { captureDir, drawTicket, jobsOf, readQrCodes, waitForJob } from "./lib/printer.mjs";
import { waitUntil } from "./lib/wait.mjs";

const CHOSEN_PRINTER = "Recepcao";
const DEFAULT_PRINTER = "Termica_Totem";

// A hung WebDriver call fails its test instead of the whole run.
const STEP = { timeout: 60000 };

const LOAD_ERROR = "Não foi possível carregar os dados do totem. Verifique a conexão.";

/** Starts the host on `dataDir` in a full-HD window, the size of a common kiosk screen. */
async function startKiosk(driver, dataDir) {
  const session = await startHost(driver, { dataDir });
  await session.command("POST", "/window/rect", { width: 1920, height: 1080 });
  return session;
}

/** Types a PIN on the pad's own keys and confirms it. */
async function typePin(session, pin) {
  for (const digit of pin) await tap(session, ".pin-pad .pin-key", { text: digit });
  await tap(session, ".pin-actions .big-btn", { text: "Confirmar" });
}

/** Waits until a refused PIN check has ended and gives the pad's error text. */
function pinRefusal(session) {
  return waitUntil(
    () =>
      session.execute(`
        const text = document.querySelector(".pin-error")?.textContent.trim();
        const busy = [...document.querySelectorAll(".pin-key")].some((key) => key.disabled);
        return text && !busy ? text : null;
      `),
    { what: "the PIN pad's error text" },
  );
}

/** Chooses `name` in the printer selection modal and confirms it. */
async function choosePrinterInModal(session, name) {
  await (await present(session, `.printer-modal-overlay select option[value="${name}"]`)).click();
  await tap(session, ".printer-modal-actions .setup-btn:not([disabled])", { text: "Confirmar e Continuar" });
  await gone(session, ".printer-modal-overlay");
}

describe("the kiosk end to end", () => {
  let driver;
  let devserver;
  let profile;
  let session;
  let hostTemp;
  let savedTmpdir;
  let stateHome;
  let savedStateHome;

  /** Ends the current host session (closing its window) and starts another on the same profile. */
  async function restartHost() {
    await session?.delete();
    session = undefined;
    await hostGone(profile.path);
    session = await startKiosk(driver, profile.path);
    return session;
  }

  before(async () => {
    captureDir();
    devserver = await startDevserver();
    // The host leaves each ticket's bytes in its temporary folder: give it a throw-away one.
    hostTemp = tempFolder("turnora-e2e-tmp-");
    savedTmpdir = process.env.TMPDIR;
    process.env.TMPDIR = hostTemp.path;
    // The host keeps its health record in its state folder: a throw-away one too.
    stateHome = tempFolder("turnora-e2e-state-");
    savedStateHome = process.env.XDG_STATE_HOME;
    process.env.XDG_STATE_HOME = stateHome.path;
    driver = await startDriver();
    profile = tempFolder();
    // A token left in the Secret Service by an earlier suite would skip the first start.
    const scratch = tempFolder();
    try {
      const cleaner = await startHost(driver, { dataDir: scratch.path });
      await invoke(cleaner, "remove_totem_token");
      await cleaner.delete();
    } finally {
      await scratch.dispose();
    }
  });

  after(async () => {
    await session?.delete().catch(() => {});
    await driver?.stop();
    await devserver?.stop();
    await profile?.dispose();
    if (savedTmpdir === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = savedTmpdir;
    await hostTemp?.dispose();
    if (savedStateHome === undefined) delete process.env.XDG_STATE_HOME;
    else process.env.XDG_STATE_HOME = savedStateHome;
    await stateHome?.dispose();
  });

  test("first start: the setup screen refuses a wrong token and accepts the demo token", STEP, async () => {
    session = await startKiosk(driver, profile.path);
    await shown(session, ".setup-title", { text: "Configuração do Totem" });
    await snapshot(session, "01-setup");
    const setup = await statusBecomes(stateHome.path, 1, (s) => s.record?.screen?.name === "setup");
    assert.deepEqual(setup.problems, ["on the setup screen: the kiosk has no access token"]);

    await typeInto(session, ".setup-form input.setup-input", "token-que-nao-existe");
    await tap(session, ".setup-btn", { text: "Salvar e Iniciar" });
    await shown(session, ".setup-error", {
      text: "Token inválido ou servidor indisponível. Verifique e tente novamente.",
    });
    await snapshot(session, "02-setup-error");
    assert.deepEqual(await invoke(session, "get_totem_token"), { ok: null }, "a refused token was stored");

    await typeInto(session, ".setup-form input.setup-input", "  demo-centro ");
    await tap(session, ".setup-btn", { text: "Salvar e Iniciar" });
    await shown(session, ".printer-modal-overlay");
    await shown(session, ".attract-eyebrow", { text: "Parceiro da unidade" });
    assert.deepEqual(await invoke(session, "get_totem_token"), { ok: "demo-centro" });
  });

  test("the printer modal lists the CUPS queues in their order, the default marked, and stores the choice", STEP, async () => {
    await shown(session, "#printer-modal-title", { text: "Selecionar Impressora" });
    const select = ".printer-modal-overlay select.setup-input";
    await present(session, `${select} option[value="${DEFAULT_PRINTER}"]`);
    // Each printer's state shows beside its name.
    assert.deepEqual(await printerOptionTexts(session), [
      "(Selecione uma impressora)",
      "Recepcao · pronta",
      "Termica_Totem (padrão) · pronta",
    ]);
    assert.deepEqual(await invoke(session, "get_printers"), {
      ok: [
        { name: "Recepcao", is_default: false },
        { name: "Termica_Totem", is_default: true },
      ],
    });
    assert.equal(await session.execute(`return document.querySelector(arguments[0]).value;`, [select]), "");
    await shown(session, ".printer-modal-actions .setup-btn[disabled]");
    await snapshot(session, "03-printer-modal");

    assert.equal(await storedSetting(session, "selected_printer"), null);
    await choosePrinterInModal(session, CHOSEN_PRINTER);
    assert.equal(await storedSetting(session, "selected_printer"), CHOSEN_PRINTER);
    // Any touch on the page, this one too, hides the attract loop.
    await shown(session, ".welcome-title", { text: "Bem-vindo." });
  });

  test("a visitor takes a ticket and the chosen printer prints it with a working tracking code", STEP, async () => {
    await shown(session, ".stage-eyebrow", { text: "Unidade Centro" });
    await shown(session, ".welcome-title", { text: "Bem-vindo." });
    await snapshot(session, "05-welcome");

    await tap(session, ".big-btn", { text: "Toque para retirar sua senha →" });
    await shown(session, ".stage-title", { text: "Qual atendimento você procura?" });
    await snapshot(session, "06-service");

    await tap(session, ".service-btn .service-title", { text: "Emissão de Documentos" });
    await shown(session, ".stage-step", { text: "Passo 2 de 2 · Emissão de Documentos" });
    await snapshot(session, "07-priority");

    // Slow the answer down once, so that the waiting state can be seen.
    await devserver.addFault({ route: "POST /api/tickets", delay_ms: 1500, times: 1 });
    await tap(session, ".priority-btn.is-priority .priority-title", { text: "Prioritário" });
    await shown(session, ".ticket-loading-state .stage-title", { text: "Gerando sua senha..." });
    await snapshot(session, "08-issuing");
    await shown(session, ".printed-ticket .ticket-number");
    const [label] = await textsOf(session, ".printed-ticket .ticket-number");
    assert.match(label, /^[A-Z]+\d+$/);
    await shown(session, ".ticket-service", { text: "Prioritário · Emissão de Documentos" });
    // The paper is promised once the printer has taken it.
    await shown(session, ".done-lede", { text: "Retire seu papel abaixo" });
    await snapshot(session, "09-success");
    // Back to welcome before the printout is examined, which could outlast
    // the issued screen's own 10 s return.
    await tap(session, ".big-btn--ghost", { text: "Concluir" });
    await shown(session, ".welcome-title", { text: "Bem-vindo." });

    const { path, bytes } = await waitForJob(CHOSEN_PRINTER, 1);
    assert.equal(jobsOf(DEFAULT_PRINTER).length, 0, "the default queue printed although another was chosen");
    assert.equal(bytes.subarray(0, 2).toString("hex"), "1b40", "a ticket starts by initialising the printer");
    assert.equal(bytes.subarray(-4).toString("hex"), "1d564110", "a ticket ends with the cut");
    const printed = bytes.toString("latin1");
    for (const line of ["Unidade Centro\n", "* PRIORITARIO\n", `${label}\n`, "Emissao de Documentos - emitida as "]) {
      assert.ok(printed.includes(line), `the ticket lacks ${JSON.stringify(line)}`);
    }
    assert.ok(!/Emiss\xc3/.test(printed), "the service was printed unfolded");

    const picture = join(ARTIFACTS_DIR, "ticket.png");
    await drawTicket(path, picture);
    const codes = await readQrCodes(picture);
    assert.equal(codes.length, 1, `QR codes on the ticket: ${JSON.stringify(codes)}`);
    const [trackingUrl] = codes;
    // The host logs the payload the page passed to print_ticket, with the
    // tracking address the central server answered.
    const payloadLine = driver
      .output()
      .split("\n")
      .find((line) => line.startsWith("[print_ticket] payload: ") && line.includes(`ticket_label: "${label}"`));
    assert.ok(payloadLine, "the host logged no print_ticket payload for this ticket");
    assert.ok(payloadLine.includes('printer_name: Some("Recepcao")'), payloadLine);
    // The kiosk's health record saw the ticket, its print and the return to
    // welcome (the page's report of the screen and the host's of the print
    // reach the record in either order).
    const healthy = await statusBecomes(
      stateHome.path,
      0,
      (s) => s.record.print.last_success !== null && s.record.screen.name === "welcome",
    );
    assert.equal(healthy.tickets_today, 1);
    assert.equal(healthy.record.tickets.since_start, 1);
    assert.notEqual(healthy.record.server.last_success, null);
    assert.ok(payloadLine.includes(`tracking_url: Some("${trackingUrl}")`), `QR code ${trackingUrl}, ${payloadLine}`);
    assert.match(trackingUrl, /^http:\/\/127\.0\.0\.1:8787\/t\/\S+$/);
    const page = await fetch(trackingUrl);
    assert.equal(page.status, 200);
    const html = await page.text();
    for (const text of [label, "Unidade Centro", "Emissão de Documentos"]) {
      assert.ok(html.includes(text), `the tracking page lacks ${JSON.stringify(text)}`);
    }
  });

  test("the menu asks for the unit's PIN; Trocar impressora brings the printer modal back", STEP, async () => {
    await tap(session, ".menu-toggle-btn");
    await shown(session, "#pin-title", { text: "Digite o PIN de acesso" });
    await snapshot(session, "10-pin-pad");

    await typePin(session, "1357");
    assert.equal(await pinRefusal(session), "PIN incorreto. Tente novamente.");
    assert.deepEqual(await textsOf(session, ".pin-slot.filled"), [], "the slots kept the wrong PIN");
    await snapshot(session, "11-pin-wrong");

    await typePin(session, "2468");
    await gone(session, ".pin-overlay");
    await shown(session, ".menu-dropdown .menu-item-btn", { text: "Trocar token" });
    await snapshot(session, "12-menu-open");

    await tap(session, ".menu-item-btn", { text: "Trocar impressora" });
    await shown(session, "#printer-modal-title", { text: "Selecionar Impressora" });
    await gone(session, ".menu-dropdown");
    assert.equal(await storedSetting(session, "selected_printer"), null);
    await present(session, `.printer-modal-overlay select option[value="${CHOSEN_PRINTER}"]`);
    assert.equal(await session.execute(`return document.querySelector(".printer-modal-overlay select").value;`), "");
    await choosePrinterInModal(session, CHOSEN_PRINTER);
    assert.equal(await storedSetting(session, "selected_printer"), CHOSEN_PRINTER);
  });

  test("a restart keeps the token and the printer and opens on the attract loop", STEP, async () => {
    // Slow the first load down, so that the loading screen can be seen.
    await devserver.addFault({ route: "GET /api/totem", delay_ms: 1500, times: 1 });
    await restartHost();
    await shown(session, ".setup-description", { text: "Carregando dados do totem..." });
    await snapshot(session, "13-loading");
    await shown(session, ".attract-eyebrow", { text: "Parceiro da unidade" });
    assert.deepEqual(await textsOf(session, ".printer-modal-overlay, .setup-title"), []);
    await snapshot(session, "04-attract");
    assert.equal(await storedSetting(session, "selected_printer"), CHOSEN_PRINTER);
    assert.deepEqual(await invoke(session, "get_totem_token"), { ok: "demo-centro" });
  });

  test("with the server down the kiosk shows the load error, and recovers by itself once it is back", STEP, async () => {
    await devserver.stop();
    await restartHost();
    await shown(session, ".error-screen-actions .setup-error", { text: LOAD_ERROR, timeoutMs: 15000 });
    await shown(session, ".back-btn-bottom", { text: "Reconfigurar token" });
    await shown(session, ".error-retry-note");
    await snapshot(session, "14-load-error");
    const down = await statusBecomes(stateHome.path, 1, (s) => s.record.screen?.name === "error");
    assert.ok(down.problems.includes("on the load-error screen: the unit's data cannot be loaded"), down.problems);

    devserver = await startDevserver();
    // No one touches it: the automatic retries bring it back.
    await shown(session, ".attract-eyebrow", { text: "Parceiro da unidade", timeoutMs: 45000 });
    assert.deepEqual(await invoke(session, "get_totem_token"), { ok: "demo-centro" });
    await statusBecomes(stateHome.path, 0, (s) => s.record.screen?.name === "attract");
  });

  test("five wrong PINs lock the menu for a while", STEP, async () => {
    // The server restarted above, so no wrong tries are counted yet.
    await tap(session, ".attract-cta .big-btn");
    await tap(session, ".menu-toggle-btn");
    await shown(session, "#pin-title");
    const outcomes = [];
    for (let attempt = 0; attempt < 6; attempt++) {
      await typePin(session, "0000");
      outcomes.push(await pinRefusal(session));
    }
    assert.deepEqual(outcomes, [
      ...Array(5).fill("PIN incorreto. Tente novamente."),
      "Muitas tentativas. Aguarde um minuto e tente novamente.",
    ]);
    await typePin(session, "2468");
    assert.equal(await pinRefusal(session), "Muitas tentativas. Aguarde um minuto e tente novamente.");
    await snapshot(session, "15-pin-locked");
    await tap(session, ".pin-key--alt", { text: "Cancelar" });
    await gone(session, ".pin-overlay");
    await gone(session, ".menu-dropdown");
  });

  test("Reconfigurar token needs no PIN; a unit without a PIN opens the menu at once", STEP, async () => {
    await devserver.stop();
    await restartHost();
    await shown(session, ".error-screen-actions .setup-error", { text: LOAD_ERROR, timeoutMs: 15000 });
    await tap(session, ".back-btn-bottom", { text: "Reconfigurar token" });
    await shown(session, ".setup-title", { text: "Configuração do Totem" });
    assert.deepEqual(await invoke(session, "get_totem_token"), { ok: null });
    devserver = await startDevserver();

    await typeInto(session, ".setup-form input.setup-input", "demo-norte");
    await tap(session, ".setup-btn", { text: "Salvar e Iniciar" });
    await tap(session, ".attract-cta .big-btn");
    await shown(session, ".stage-eyebrow", { text: "Unidade Norte" });
    assert.deepEqual(await textsOf(session, ".printer-modal-overlay"), [], "the stored printer was asked for again");

    await tap(session, ".menu-toggle-btn");
    await shown(session, ".menu-dropdown");
    assert.deepEqual(await textsOf(session, ".pin-overlay"), [], "the PIN was asked for");
    await tap(session, ".menu-dropdown .menu-item-btn", { text: "Trocar token" });
    await shown(session, ".setup-title", { text: "Configuração do Totem" });
    assert.deepEqual(await invoke(session, "get_totem_token"), { ok: null });
  });

  test("the visitor's screens on a 1366 x 768 screen and on a 1080 x 1920 portrait totem", STEP, async () => {
    // Unidade Norte has the 40-character service name.
    await typeInto(session, ".setup-form input.setup-input", "demo-norte");
    await tap(session, ".setup-btn", { text: "Salvar e Iniciar" });
    await shown(session, ".attract-eyebrow");
    for (const [width, height, name] of [[1366, 768, "1366x768"], [1080, 1920, "portrait"]]) {
      await session.command("POST", "/window/rect", { width, height });
      await waitUntil(
        () => session.execute(`return innerWidth === arguments[0] && innerHeight === arguments[1];`, [width, height]),
        { what: `a ${width} x ${height} page` },
      );
      // A reload opens on the attract loop again, drawn at the new size.
      await session.execute(`location.reload();`);
      await shown(session, ".attract-eyebrow", { text: "Parceiro da unidade" });
      await snapshot(session, `16-attract-${name}`);
      await tap(session, ".attract-cta .big-btn");
      await shown(session, ".welcome-title", { text: "Bem-vindo." });
      await snapshot(session, `17-welcome-${name}`);
      await tap(session, ".welcome-screen .big-btn", { text: "Toque para retirar sua senha →" });
      await shown(session, ".service-title", { text: "Regularização Fundiária e Obras Privadas" });
      await snapshot(session, `18-service-${name}`);
      await tap(session, ".service-btn .service-title", { text: "Regularização Fundiária e Obras Privadas" });
      await shown(session, ".priority-btn .priority-title", { text: "Comum" });
      await snapshot(session, `19-priority-${name}`);
      await tap(session, ".priority-btn .priority-title", { text: "Comum" });
      await shown(session, ".done-lede", { text: "Retire seu papel abaixo" });
      await snapshot(session, `20-success-${name}`);
      await tap(session, ".big-btn--ghost", { text: "Concluir" });
      await shown(session, ".welcome-title", { text: "Bem-vindo." });
    }
  });

  test("once the kiosk has closed, turnora-ctl status says it is not running", STEP, async () => {
    await session.delete();
    session = undefined;
    await hostGone(profile.path);
    const stopped = await statusBecomes(stateHome.path, 3);
    assert.equal(stopped.running, false);
    assert.equal(stopped.record.screen.name, "welcome", "the last record stays for support staff");
  });
});
