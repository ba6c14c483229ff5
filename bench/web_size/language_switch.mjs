// The first render after a language switch: the time from the touch on
// "Español" on the welcome screen to the first frame drawn with the Spanish
// welcome, in Debian's Chromium on the built page. The Spanish texts are
// fetched on that first touch. Beside it, in the same pages: the switch back
// to Portuguese (texts already in the script), a second switch to Spanish,
// and the peer: the touch on "Toque para retirar sua senha →" to the first
// frame of the service choice, the page's ordinary step from one screen to
// the next.
//
// The page gets its unit's data from a stand-in for the central server (the
// browser answers the page's requests itself), and its token and printer
// from Web Storage, set by a one-line script placed before the page's own.
//
//   node language_switch.mjs --dist DIR [--rounds N]
import { parseArgs } from "node:util";

import { launchChromium } from "../../web/tools/chromium.mjs";
import { servePage } from "../lib/page_server.mjs";

const { values: opts } = parseArgs({
  options: { dist: { type: "string" }, rounds: { type: "string", default: "15" } },
});
if (!opts.dist) {
  console.error("usage: node language_switch.mjs --dist DIR [--rounds N]");
  process.exit(2);
}
const rounds = Number(opts.rounds);

const UNIT = {
  workspace: {
    name: "Espaço Centro",
    unit: {
      name: "Unidade Centro",
      has_pin: false,
      services: [
        { id: 1, name: "Atendimento Geral" },
        { id: 2, name: "Emissão de Documentos", description: "RG, CPF e certidões" },
        { id: 3, name: "Regularização Fundiária e Obras Privadas" },
      ],
      priorities: [{ id: 10, name: "Prioritário" }, { id: 11, name: "Comum" }],
    },
  },
};
const SETTINGS_SNIPPET =
  `<script>localStorage.setItem("totem_token", "bench");` +
  `localStorage.setItem("selected_printer", "Recibo");</script>`;

// In the page: resolves with the milliseconds from the next pointerdown to
// the second animation frame after the first-level heading reads `ready`
// (the frame in which the new screen has been drawn).
function armDrawn(ready) {
  window.__drawn = new Promise((resolve) => {
    let touched;
    addEventListener("pointerdown", () => (touched = performance.now()), { capture: true, once: true });
    const observer = new MutationObserver(() => {
      if (touched === undefined || document.querySelector("h1")?.textContent !== ready) return;
      observer.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - touched)));
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

async function timeTouch(page, button, ready) {
  await page.evaluate(armDrawn, ready);
  await page.getByRole("button", { name: button, exact: true }).click();
  return page.evaluate(() => window.__drawn);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const server = await servePage(opts.dist, { headSnippet: () => SETTINGS_SNIPPET });
const browser = await launchChromium();
const times = { first: [], back: [], again: [], peer: [] };
try {
  for (let round = 0; round < rounds; round += 1) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "pt-BR" });
    const page = await context.newPage();
    await page.route(/\/api\/totem\//, (route) => route.fulfill({ json: UNIT }));
    await page.goto(`http://127.0.0.1:${server.port}/index.html`);
    await page.locator(".attract-ad-frame").waitFor();
    await page.mouse.move(30, 500);
    await page.mouse.move(40, 510);
    await page.getByRole("heading", { name: "Bem-vindo." }).waitFor();
    // Let the welcome screen's entrance end, as a visitor would.
    await page.waitForTimeout(400);

    times.first.push(await timeTouch(page, "Español", "Bienvenido."));
    times.back.push(await timeTouch(page, "Português", "Bem-vindo."));
    times.again.push(await timeTouch(page, "Español", "Bienvenido."));
    await timeTouch(page, "Português", "Bem-vindo.");
    await page.waitForTimeout(400);
    times.peer.push(await timeTouch(page, "Toque para retirar sua senha →", "Qual atendimento você procura?"));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

const peer = median(times.peer);
const row = (label, values) =>
  `${label.padEnd(44)} ${median(values).toFixed(1).padStart(7)} ms  (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)})  ${(median(values) / peer).toFixed(2)}x the peer`;
console.log(`first render after a touch, median of ${rounds} pages (Chromium, 1280 x 800):`);
console.log(row("Español, the first time (texts fetched)", times.first));
console.log(row("back to Português", times.back));
console.log(row("Español again", times.again));
console.log(row("peer: welcome to the service choice", times.peer));
