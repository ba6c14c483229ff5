// The control: the same flows driven through WebDriver, as the end-to-end
// suite drives the host (automation mode, a script run in the page to find
// each control and to see each screen, WebDriver's element click). What this
// adds to the web process against DisplayDriver is the driving's own share.
import { SELECTORS } from "./layout.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The `index`th shown element matching the selector, or null.
const NTH_SHOWN = `
  const [selector, index] = arguments;
  const shown = [...document.querySelectorAll(selector)].filter(
    (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden");
  return shown[index] ?? null;
`;

export class WebDriverDriver {
  repeatedTouches = 0;

  constructor({ session, paceMs }) {
    this.session = session;
    this.paceMs = paceMs;
  }

  get method() {
    return "WebDriver (automation mode; scripts find the controls and see the screens, element clicks)";
  }

  async #find(selector, index = 0, timeoutMs = 15_000, intervalMs = 20) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const element = await this.session.execute(NTH_SHOWN, [selector, index]);
      if (element) return element;
      if (Date.now() > end) throw new Error(`WebDriver: no ${selector} #${index} within ${timeoutMs} ms`);
      await sleep(intervalMs);
    }
  }

  async #tap(selector, index = 0) {
    await sleep(this.paceMs);
    await (await this.#find(selector, index)).click();
    return performance.now();
  }

  async begin() {
    return 0;
  }

  async flow({ service, priority }) {
    await this.#tap(SELECTORS.welcomeStart);
    await this.#tap(SELECTORS.service, service);
    const touchedAt = await this.#tap(SELECTORS.priority, priority);
    await this.#find(".success-screen .ticket-number", 0, 30_000);
    const latency = performance.now() - touchedAt;
    await this.#tap(SELECTORS.done);
    await this.#find(SELECTORS.welcomeStart);
    return latency;
  }

  async awaitAttract(timeoutMs) {
    await this.#find(SELECTORS.attractAdvert, 0, timeoutMs, 500);
  }

  async leaveAttract() {
    await this.#tap(SELECTORS.attractAdvert);
    await this.#find(SELECTORS.welcomeStart);
  }

  close() {}
}
