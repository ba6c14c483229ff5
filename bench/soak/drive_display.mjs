// A visitor at the display: touches are real input events on the X server
// (xdotool), where to touch comes from the layout measured in Chromium, and
// which screen shows comes from the display's pixels. Nothing asks the page.
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";

import { writePng } from "../../e2e/lib/picture.mjs";
import { learnSignatures, shownScreen, waitForScreen } from "./screen.mjs";

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function touch(point) {
  await run("xdotool", ["mousemove", String(point.x), String(point.y), "click", "1"]);
  return performance.now();
}

export class DisplayDriver {
  repeatedTouches = 0;
  #signatures = null;

  constructor({ probe, layout, kiosk, paceMs, artifacts }) {
    this.probe = probe;
    this.layout = layout;
    this.kiosk = kiosk;
    this.paceMs = paceMs;
    this.artifacts = artifacts;
  }

  get method() {
    return "real input on the display (xdotool), screens told by their pixels";
  }

  /**
   * The first flows, one per service, paced by the health record the host
   * writes (at most once a second): pictures of every screen at rest, from
   * which each screen's signature is learnt. Gives the flows done.
   */
  async begin({ flows, choice }) {
    const { probe, layout, kiosk } = this;
    const shots = new Map([["attract", []], ["welcome", []], ["service", []], ["priority", []], ["success", []]]);
    const settle = () => sleep(900);
    shots.get("attract").push(await probe.shot());
    await sleep(2500);
    shots.get("attract").push(await probe.shot());
    await touch(layout.attract.dismiss);
    let done = 0;
    for (; done < Math.min(layout.service.buttons.length, flows); done++) {
      const { service, priority } = choice(done + 1);
      await kiosk.healthScreen("welcome");
      await settle();
      shots.get("welcome").push(await probe.shot());
      await touch(layout.welcome.start);
      await kiosk.healthScreen("service");
      await settle();
      shots.get("service").push(await probe.shot());
      await touch(layout.service.buttons[service]);
      await kiosk.healthScreen("priority");
      await settle();
      shots.get("priority").push(await probe.shot());
      await touch(layout.priority.buttons[service][priority]);
      await kiosk.healthScreen("success");
      await settle();
      shots.get("success").push(await probe.shot());
      await sleep(1500);
      shots.get("success").push(await probe.shot());
      await touch(layout.success.done);
    }
    await kiosk.healthScreen("welcome");
    this.#signatures = learnSignatures(shots, {
      moving: new Map([["attract", [layout.attract.advert]], ["success", layout.success.moving]]),
      parts: new Map([["success", layout.success.parts]]),
    });
    for (const [name, list] of shots) writePng(join(this.artifacts, `${name}.png`), list[0]);
    if ((await shownScreen(probe, this.#signatures)) !== "welcome") {
      await this.#fail("after the first flows the welcome screen is not recognised");
    }
    console.log(
      `screens told apart by ${[...this.#signatures].map(([name, s]) => `${name} ${s.points.length}`).join(", ")} pixels ` +
        `(learnt over the first ${done} flows; pictures in ${this.artifacts})`,
    );
    return done;
  }

  get signatures() {
    return this.#signatures;
  }

  async #fail(what) {
    const path = join(this.artifacts, "unexpected.png");
    writePng(path, await this.probe.shot());
    const shown = this.#signatures ? await shownScreen(this.probe, this.#signatures) : null;
    throw new Error(`${what} (the display shows ${shown ?? "no screen known"}; picture: ${path})`);
  }

  async #expect(name, timeoutMs) {
    const at = await waitForScreen(this.probe, this.#signatures.get(name), { timeoutMs });
    if (at === null) await this.#fail(`the ${name} screen did not come within ${timeoutMs} ms`);
    return at;
  }

  // A touch, then the screen it leads to; one more touch when the first was
  // lost (the screen it was meant for still shown). Gives the time between.
  async #step(from, point, to, timeoutMs = 10_000) {
    for (let attempt = 0; ; attempt++) {
      await sleep(this.paceMs);
      const touchedAt = await touch(point);
      const shownAt = await waitForScreen(this.probe, this.#signatures.get(to), { timeoutMs });
      if (shownAt !== null) return shownAt - touchedAt;
      if (attempt > 0 || (await shownScreen(this.probe, this.#signatures)) !== from) {
        await this.#fail(`the ${to} screen did not follow a touch on the ${from} screen`);
      }
      this.repeatedTouches += 1;
    }
  }

  /** One whole flow from the welcome screen back to it; gives the time from the last touch to the number. */
  async flow({ service, priority }) {
    const { layout } = this;
    await this.#expect("welcome", 15_000);
    await this.#step("welcome", layout.welcome.start, "service");
    await this.#step("service", layout.service.buttons[service], "priority");
    const latency = await this.#step("priority", layout.priority.buttons[service][priority], "success", 30_000);
    await this.#step("success", layout.success.done, "welcome");
    return latency;
  }

  /**
   * A visitor who looks and leaves: the service, the priority screen, then
   * back twice to the welcome screen, with no ticket. Which part of a whole
   * flow leaves something behind is told by comparing the two.
   */
  async browse({ service }) {
    const { layout } = this;
    await this.#expect("welcome", 15_000);
    await this.#step("welcome", layout.welcome.start, "service");
    await this.#step("service", layout.service.buttons[service], "priority");
    await this.#step("priority", layout.priority.back, "service");
    await this.#step("service", layout.service.back, "welcome");
    return null;
  }

  /** Waits, touching nothing, for the attract loop. */
  async awaitAttract(timeoutMs) {
    await this.#expect("attract", timeoutMs);
  }

  /** The touch that ends the attract loop. */
  async leaveAttract() {
    await this.#step("attract", this.layout.attract.dismiss, "welcome");
  }

  close() {}
}
