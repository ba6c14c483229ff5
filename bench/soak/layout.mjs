// Where a visitor touches, at a fixed screen size: the same built page in
// Debian's Chromium with the host played by a stand-in (standin.mjs), against
// a development central server of its own, walked once through the visitor
// flow for each service. Each control's centre is checked to be the control
// itself (document.elementFromPoint), so nothing covers it.
//
// Gives, in page pixels (the kiosk's window covers the screen from 0,0):
//   attract   { dismiss, advert }         dismiss: a touch there ends the loop and, on the
//                                         welcome screen that follows, meets no control; advert:
//                                         the box of its pictures
//   welcome   { start }
//   service   { buttons: [{ name, x, y }], back }
//   priority  { buttons: [[{ name, x, y }]], back }   per service, in the same order
//   success   { done, moving: [box], parts: [{ box, shifts: [{dx, dy}] }] }
//                                         moving: boxes that move by themselves (progress bar,
//                                         arrow); parts: those shown, the same, from the moment
//                                         the number appears (the paper still printing) to when
//                                         the printer has taken it, with their box once printed
//                                         and where they stand in each state (a line added under
//                                         the ticket moves it up)
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

import { devserverBinary } from "../../e2e/lib/devserver.mjs";
import { launchChromium } from "../../web/tools/chromium.mjs";
import { servePage } from "../lib/page_server.mjs";
import { standInSnippet } from "./standin.mjs";

/** A development central server of its own on a free port, answering pages of any loopback origin. */
export async function startLoopbackDevserver(extraArgs = []) {
  const child = spawn(devserverBinary(), ["--port", "0", "--allow-loopback-origins", ...extraArgs], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  child.stderr.on("data", (d) => (log = (log + d).slice(-20000)));
  const lines = createInterface({ input: child.stdout });
  const origin = await new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`turnora-devserver ended (${code}):\n${log}`)));
    lines.on("line", (line) => {
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
      if (match) resolve(match[1]);
    });
  });
  child.removeAllListeners("exit");
  const exited = new Promise((r) => child.once("exit", r));
  return {
    api: `${origin}/api`,
    pid: child.pid,
    log: () => log,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await exited;
      }
    },
  };
}

// In the page: the centre of the shown element matching `selector` (the
// `index`th one), checked to be what a touch there reaches.
function centreOf([selector, index]) {
  const shown = [...document.querySelectorAll(selector)].filter((e) => e.getClientRects().length > 0);
  const element = shown[index];
  if (!element) return null;
  const box = element.getBoundingClientRect();
  const x = Math.round(box.left + box.width / 2);
  const y = Math.round(box.top + box.height / 2);
  const reached = document.elementFromPoint(x, y);
  if (!reached || !(reached === element || element.contains(reached))) return { covered: true };
  const title = element.querySelector(".service-title, .priority-title") ?? element;
  return { x, y, name: title.textContent.trim().replace(/\s+/g, " ") };
}

function boxOf(selector) {
  const element = document.querySelector(selector);
  if (!element) return null;
  const { left, top, width, height } = element.getBoundingClientRect();
  return { left, top, width, height };
}

async function settled(page) {
  await page.waitForFunction(() =>
    document.getAnimations().every(
      (a) => a.playState !== "running" || !(a.effect?.getComputedTiming().activeDuration <= 2000),
    ),
  );
}

async function centre(page, selector, index = 0) {
  await page.waitForSelector(selector, { state: "visible" });
  await settled(page);
  const found = await page.evaluate(centreOf, [selector, index]);
  if (!found) throw new Error(`layout: no ${selector} #${index}`);
  if (found.covered) throw new Error(`layout: ${selector} #${index} is covered at its centre`);
  return found;
}

async function countOf(page, selector) {
  await page.waitForSelector(selector, { state: "visible" });
  return page.evaluate((s) => document.querySelectorAll(s).length, selector);
}

export const SELECTORS = {
  attractStart: ".attract-screen .attract-cta button",
  attractAdvert: ".attract-screen .attract-ad-frame",
  welcomeStart: ".welcome-screen > .big-btn",
  service: ".service-screen .service-btn",
  priority: ".priority-screen .priority-btn",
  serviceBack: ".service-screen .stage-back-btn",
  priorityBack: ".priority-screen .stage-back-btn",
  done: ".success-screen .done-actions button",
  successMoving: [".success-screen .progress-track", ".success-screen .directional-animation"],
  successParts: [".success-screen .success-top", ".success-screen .printed-ticket", ".success-screen .done-actions"],
  printing: ".success-screen.is-printing",
  printed: ".success-screen.is-printed",
};

// The stand-in printer's time per ticket: long enough to measure the issued
// screen while its paper is still printing.
const PRINT_MS = 1500;

// A part shown in both states, at the same size: its box once printed and its move.
function samePart(printed, printing) {
  if (!printed || !printing) return null;
  if (Math.abs(printed.width - printing.width) > 1 || Math.abs(printed.height - printing.height) > 1) return null;
  const shift = { dx: Math.round(printing.left - printed.left), dy: Math.round(printing.top - printed.top) };
  return { box: printed, shifts: [{ dx: 0, dy: 0 }, shift] };
}

/**
 * Measures the layout of the page in `dist` at `width` x `height`, for the
 * unit of `token` (the demo seed's).
 */
export async function measureLayout({ dist, width, height, token }) {
  const server = await startLoopbackDevserver();
  const web = await servePage(dist, {
    headSnippet: () => standInSnippet({ serverUrl: server.api, token, printMs: PRINT_MS }),
  });
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({
      viewport: { width, height },
      deviceScaleFactor: 1,
      locale: "pt-BR",
      timezoneId: "America/Sao_Paulo",
    });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto(`http://127.0.0.1:${web.port}/`);

    const layout = { size: { width, height }, attract: {}, welcome: {}, service: {}, priority: {}, success: {} };
    // A pointer that moves ends the loop before its press lands: the press
    // must then meet nothing on the welcome screen.
    await centre(page, SELECTORS.attractStart);
    layout.attract.advert = await page.evaluate(boxOf, SELECTORS.attractAdvert);
    const { left, top, width: w, height: h } = layout.attract.advert;
    layout.attract.dismiss = { x: Math.round(left + w / 2), y: Math.round(top + h / 2) };
    await page.mouse.click(layout.attract.dismiss.x, layout.attract.dismiss.y);
    await page.waitForSelector(SELECTORS.welcomeStart, { state: "visible" });
    const control = await page.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest("button, a, input, select, [role]")?.outerHTML ?? null,
      layout.attract.dismiss,
    );
    if (control) throw new Error(`layout: a touch that ends the attract loop would press ${control.slice(0, 80)}`);

    layout.priority.buttons = [];
    let services = 1;
    for (let s = 0; s < services; s++) {
      const start = await centre(page, SELECTORS.welcomeStart);
      layout.welcome.start ??= start;
      await page.mouse.click(start.x, start.y);
      if (s === 0) {
        services = await countOf(page, SELECTORS.service);
        layout.service.buttons = [];
        for (let i = 0; i < services; i++) layout.service.buttons.push(await centre(page, SELECTORS.service, i));
        layout.service.back = await centre(page, SELECTORS.serviceBack);
      }
      const service = await centre(page, SELECTORS.service, s);
      await page.mouse.click(service.x, service.y);
      const priorities = await countOf(page, SELECTORS.priority);
      const row = [];
      for (let i = 0; i < priorities; i++) row.push(await centre(page, SELECTORS.priority, i));
      layout.priority.buttons.push(row);
      layout.priority.back ??= await centre(page, SELECTORS.priorityBack);
      await page.mouse.click(row[0].x, row[0].y);
      if (s === 0) {
        await page.waitForSelector(SELECTORS.printing, { state: "visible" });
        await settled(page);
        const printing = await Promise.all(SELECTORS.successParts.map((selector) => page.evaluate(boxOf, selector)));
        await page.waitForSelector(SELECTORS.printed, { state: "visible" });
        await settled(page);
        const printed = await Promise.all(SELECTORS.successParts.map((selector) => page.evaluate(boxOf, selector)));
        layout.success.parts = printed.map((box, i) => samePart(box, printing[i])).filter(Boolean);
        if (layout.success.parts.length === 0) throw new Error("layout: no part of the issued screen stays once printed");
      }
      const done = await centre(page, SELECTORS.done);
      layout.success.done ??= done;
      layout.success.moving ??= (
        await Promise.all(SELECTORS.successMoving.map((selector) => page.evaluate(boxOf, selector)))
      ).filter(Boolean);
      await page.mouse.click(done.x, done.y);
    }
    await page.waitForSelector(SELECTORS.welcomeStart, { state: "visible" });
    if (errors.length > 0) throw new Error(`layout: the page failed in Chromium: ${errors.join("; ")}`);
    return layout;
  } finally {
    await browser.close();
    web.close();
    await server.stop();
  }
}
