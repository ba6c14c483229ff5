// Driving the kiosk's screens in the real host the way a visitor or an
// operator does: wait for what the screen shows, tap it, type into it; and
// keep a picture of each screen reached under artifacts/e2e/.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { REPO_ROOT, hostGone } from "./host.mjs";
import { waitUntil } from "./wait.mjs";

export { hostGone };

export const ARTIFACTS_DIR = join(REPO_ROOT, "artifacts", "e2e");

// Finds the first shown element matching the selector whose trimmed text is
// the wanted one (any text when none is wanted).
const FIND_SHOWN = `
  const [selector, text] = arguments;
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden";
  return [...document.querySelectorAll(selector)]
    .find((e) => shown(e) && (text === null || e.textContent.trim() === text)) ?? null;
`;

/**
 * Waits until an element matching `selector` (with exactly `text` as its
 * trimmed text, when given) is shown, and gives it.
 */
export function shown(session, selector, { text = null, timeoutMs = 10000 } = {}) {
  const what = text === null ? selector : `${selector} reading ${JSON.stringify(text)}`;
  return waitUntil(() => session.execute(FIND_SHOWN, [selector, text]), { timeoutMs, what });
}

/** Waits until an element matching `selector` is in the page, shown or not (options of a closed drop-down are not). */
export function present(session, selector, { timeoutMs = 10000 } = {}) {
  return waitUntil(() => session.execute(`return document.querySelector(arguments[0]);`, [selector]), {
    timeoutMs,
    what: selector,
  });
}

/** Waits until nothing matching `selector` is shown. */
export function gone(session, selector, { timeoutMs = 10000 } = {}) {
  return waitUntil(async () => (await session.execute(FIND_SHOWN, [selector, null])) === null, {
    timeoutMs,
    what: `${selector} to go`,
  });
}

/** Taps (a WebDriver click, so real pointer events) the element `shown` finds. */
export async function tap(session, selector, options) {
  const element = await shown(session, selector, options);
  await element.click();
  return element;
}

/** Replaces the text of a field with `text`, typed key by key. */
export async function typeInto(session, selector, text) {
  const field = await shown(session, selector);
  await session.command("POST", `/element/${field.id}/clear`, {});
  await field.sendKeys(text);
}

/** The trimmed texts of everything matching `selector`, in document order. */
export function textsOf(session, selector) {
  return session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim());`,
    [selector],
  );
}

/** One Web Storage entry of the page, or null. */
export function storedSetting(session, key) {
  return session.execute(`return localStorage.getItem(arguments[0]);`, [key]);
}

/**
 * Waits until the short animations and transitions (entrances, fades) have
 * run, so that a picture shows the screen at rest. Endless ones and long
 * ones (the issued ticket's 10 s progress bar) are left running.
 */
export function settled(session) {
  return waitUntil(
    () =>
      session.execute(`
        return document.getAnimations().every((animation) =>
          animation.playState !== "running" || !(animation.effect?.getComputedTiming().activeDuration <= 2000));
      `),
    { what: "the screen's animations to end" },
  );
}


/** Saves a picture of the whole window as artifacts/e2e/NAME.png; gives its path. */
export async function snapshot(session, name) {
  await settled(session);
  // WebKitGTK answers a screenshot after the view's next drawn frame, and a
  // page at rest under Xvfb may never draw one; a removed element's shadow
  // can also linger where nothing repaints it. So a faint veil over the whole
  // view comes and goes once, which has everything drawn afresh, and then a
  // dot in the corner, too faint to see, changes for a moment so that frames
  // keep coming. (Redrawing the whole view on every frame would be slow
  // under a blurred backdrop.)
  await session.execute(`
    const root = document.documentElement;
    const layer = (id, css) => {
      let element = document.getElementById(id);
      if (!element) {
        element = document.createElement("div");
        element.id = id;
        element.style.cssText = "position:fixed;pointer-events:none;z-index:2147483647;" + css;
        root.appendChild(element);
      }
      return element;
    };
    layer("e2e-frame-veil", "inset:0;background:rgba(0,0,0,0.002)");
    const dot = layer("e2e-frame-dot", "right:0;bottom:0;width:1px;height:1px");
    const end = performance.now() + 1500;
    let frame = 0;
    const tick = () => {
      frame += 1;
      if (frame === 2) document.getElementById("e2e-frame-veil")?.remove();
      dot.style.background = frame % 2 ? "rgba(0,0,0,0.01)" : "rgba(0,0,0,0.02)";
      if (performance.now() < end) requestAnimationFrame(tick);
      else dot.remove();
    };
    requestAnimationFrame(tick);
  `);
  mkdirSync(ARTIFACTS_DIR, { recursive: true });
  const path = join(ARTIFACTS_DIR, `${name}.png`);
  writeFileSync(path, await session.screenshot());
  return path;
}

/**
 * Waits until every printer in the printer modal's list shows its state
 * beside its name, and gives the options' texts.
 */
export function printerOptionTexts(session) {
  return waitUntil(
    async () => {
      const texts = await session.execute(
        `return [...document.querySelectorAll(".printer-modal-overlay select option")].map((o) => o.textContent.trim());`,
      );
      return texts.length > 1 && texts.slice(1).every((text) => text.includes(" · ")) ? texts : null;
    },
    { what: "the printers' states in the printer modal", timeoutMs: 15000 },
  );
}
