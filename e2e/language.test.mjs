// A visitor in their own language, in the real host: the settings file offers
// Spanish and English, the visitor switches to Español, takes a ticket in the
// accessibility mode and hears Spanish (the host says it changed to the
// espeak-ng voice es-419, and what it says is recorded as WAV files), the
// printed ticket (in code page PC860), read back by the preview, has its
// Spanish lines with their accents, and once the attract loop is back the
// kiosk is Portuguese again. The ticket goes to the network printer "Rede" of
// e2e/run, written to without CUPS, so that the CUPS queues' jobs stay the
// other tests' own.
import assert from "node:assert/strict";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startDevserverOnAnyPort } from "./lib/devserver.mjs";
import { invoke, startDriver, startHost, tempFolder } from "./lib/host.mjs";
import { shown, snapshot, tap, textsOf } from "./lib/kiosk.mjs";
import { captureDir, directPrinter, jobsOf, readTicket, setPrinterState, waitForJob } from "./lib/printer.mjs";
import { waitUntil } from "./lib/wait.mjs";

const PRINTER = "Rede";
// The attract loop comes 30 s after the last touch; the issued ticket's own
// return to the welcome screen takes 10 s of them.
const STEP = { timeout: 120000 };

/** How many seconds of speech the WAV files in `folder` hold, counting finished files only. */
function secondsSpoken(folder) {
  return readdirSync(folder)
    .filter((name) => /^speech-\d+\.wav$/.test(name))
    .map((name) => readFileSync(join(folder, name)))
    // The header gets its sizes once the utterance has ended.
    .filter((bytes) => bytes.length > 44 && bytes.readUInt32LE(40) === bytes.length - 44)
    .reduce((sum, bytes) => sum + (bytes.length - 44) / bytes.readUInt32LE(28), 0);
}

describe("the visitor's language in the real host", () => {
  let driver;
  let server;
  let profile;
  let speech;
  let session;
  let savedSpeechDir;

  before(async () => {
    captureDir();
    setPrinterState(PRINTER, "");
    server = await startDevserverOnAnyPort();
    profile = tempFolder();
    speech = tempFolder("turnora-e2e-speech-");
    // The host speaks into WAV files there instead of the sound card.
    savedSpeechDir = process.env.TURNORA_SPEECH_WAV_DIR;
    process.env.TURNORA_SPEECH_WAV_DIR = speech.path;
    driver = await startDriver();
    const printer = directPrinter(PRINTER);
    const settings = join(profile.path, "totem.conf");
    writeFileSync(
      settings,
      `[totem]\nserver_url = ${server.api}\nprinter = ${printer}\ndirect_printers = ${printer}\nlanguages = es, en\n` +
        "ticket_code_page = pc860\n",
    );
    session = await startHost(driver, { dataDir: join(profile.path, "web"), args: ["--config", settings] });
    await session.command("POST", "/window/rect", { width: 1366, height: 768 });
    assert.deepEqual(await invoke(session, "save_totem_token", { token: "demo-centro" }), { ok: null });
    await session.command("POST", "/refresh", {});
  });

  after(async () => {
    await invoke(session, "remove_totem_token").catch(() => {});
    await session?.delete().catch(() => {});
    await driver?.stop();
    await server?.stop();
    if (savedSpeechDir === undefined) delete process.env.TURNORA_SPEECH_WAV_DIR;
    else process.env.TURNORA_SPEECH_WAV_DIR = savedSpeechDir;
    await speech?.dispose();
    await profile?.dispose();
  });

  test("a ticket in Spanish, read aloud in Spanish, and Portuguese again on the attract loop", STEP, async () => {
    assert.deepEqual((await session.execute("return window.__TURNORA_SETTINGS__;")).languages, ["pt-BR", "es", "en"]);
    await tap(session, ".attract-ad-frame");
    await shown(session, ".welcome-title", { text: "Bem-vindo." });
    const lang = () => session.execute("return document.documentElement.lang;");
    assert.equal(await lang(), "pt-BR");
    assert.deepEqual(await textsOf(session, ".language-choice .language-btn"), ["Português", "Español", "English"]);

    await tap(session, ".language-btn", { text: "Español" });
    await shown(session, ".welcome-title", { text: "Bienvenido." });
    assert.equal(await lang(), "es");
    await snapshot(session, "language-welcome-es");

    // In the accessibility mode a first touch reads a choice, a second takes it.
    await tap(session, ".a11y-btn", { text: "Accesibilidad" });
    const choose = async (selector, text) => {
      await tap(session, selector, { text });
      await tap(session, selector, { text });
    };
    await choose(".big-btn", "Toque para obtener su turno →");
    await shown(session, ".stage-title", { text: "¿Qué servicio busca?" });
    await choose(".service-btn .service-title", "Atendimento Geral");
    await shown(session, ".stage-step", { text: "Paso 2 de 2 · Atendimento Geral" });
    const jobsBefore = jobsOf(PRINTER).length;
    await choose(".priority-btn .priority-title", "Comum");
    await shown(session, ".printed-ticket .ticket-number");
    await shown(session, ".ticket-service", { text: "Turno · Atendimento Geral" });
    await snapshot(session, "language-success-es");

    // The paper speaks Spanish too, with its accents: the ticket selects PC860
    // (ESC t 3) right after ESC @, and the preview reads it back.
    const { path, bytes } = await waitForJob(PRINTER, jobsBefore + 1);
    assert.equal(bytes.subarray(0, 5).toString("hex"), "1b401b7403", "ESC @, then ESC t 3");
    const lines = await readTicket(path, join(profile.path, "ticket-es.txt"));
    assert.ok(lines.includes("TURNO"), lines.join("\n"));
    assert.ok(lines.some((line) => /^Atendimento Geral - emitido a las \d\d:\d\d$/.test(line)), lines.join("\n"));
    assert.ok(lines.some((line) => /^Nº \d+ - \d\d\/\d\d\/\d{4} \d\d:\d\d$/.test(line)), lines.join("\n"));
    // Under the QR code of the tracking page and the line feed that ends it.
    const at = lines.indexOf("Escanee para seguir");
    assert.ok(at > 1 && lines[at - 2].startsWith("[image ") && lines[at - 1] === "", lines.join("\n"));
    assert.equal(lines[at + 1], "su lugar en la fila", lines.join("\n"));

    // Everything since the choice of Spanish was said with its voice.
    assert.deepEqual(
      driver.output().split("\n").filter((line) => line.startsWith("[speak] voice ")),
      ["[speak] voice es-419 for es"],
    );
    // A first touch on "Finalizar" reads its name.
    const before = secondsSpoken(speech.path);
    await tap(session, ".big-btn--ghost", { text: "Finalizar" });
    await waitUntil(() => secondsSpoken(speech.path) > before + 0.3, {
      timeoutMs: 15000,
      what: 'the host to say "Finalizar."',
    });

    // Nothing more is touched: the welcome screen, then the attract loop.
    await shown(session, ".attract-ad-frame", { timeoutMs: 45000 });
    assert.equal(await lang(), "pt-BR");
    await tap(session, ".attract-ad-frame");
    await shown(session, ".welcome-title", { text: "Bem-vindo." });
    await shown(session, '.language-btn.active[aria-pressed="true"]', { text: "Português" });
    await shown(session, ".a11y-btn", { text: "Acessibilidade" });
  });
});
