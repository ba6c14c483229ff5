// What the display shows, without asking the page: the screen-probe helper
// reads pixels of the X server's root window, and each of the kiosk's screens
// is told by a few pixels whose colour no other screen has there (its
// signature), learnt from pictures of the screens taken once at the start.
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The screen-probe helper, one request at a time. */
export class ScreenProbe {
  static async start(binary) {
    const probe = new ScreenProbe(spawn(binary, [], { stdio: ["pipe", "pipe", "inherit"] }));
    const [width, height] = (await probe.#request("size")).toString().trim().split(" ").map(Number);
    probe.width = width;
    probe.height = height;
    return probe;
  }

  #child;
  #buffer = Buffer.alloc(0);
  #waiting = null; // { want: (buffer) => length taken or -1, resolve }
  #queue = Promise.resolve();

  constructor(child) {
    this.#child = child;
    child.stdout.on("data", (chunk) => {
      this.#buffer = Buffer.concat([this.#buffer, chunk]);
      this.#serve();
    });
  }

  #serve() {
    if (!this.#waiting) return;
    const taken = this.#waiting.want(this.#buffer);
    if (taken < 0) return;
    const answer = this.#buffer.subarray(0, taken);
    this.#buffer = this.#buffer.subarray(taken);
    const { resolve } = this.#waiting;
    this.#waiting = null;
    resolve(Buffer.from(answer));
  }

  // One line, or for "shot" a line and the pixels it announces.
  #request(line) {
    const answer = this.#queue.then(
      () =>
        new Promise((resolve) => {
          const want = (buffer) => {
            const end = buffer.indexOf(10);
            if (end < 0) return -1;
            if (line !== "shot") return end + 1;
            const [w, h] = buffer.subarray(0, end).toString().split(" ").map(Number);
            const total = end + 1 + w * h * 3;
            return buffer.length >= total ? total : -1;
          };
          this.#waiting = { want, resolve };
          this.#child.stdin.write(`${line}\n`);
          this.#serve();
        }),
    );
    this.#queue = answer.catch(() => {});
    return answer;
  }

  /** The colours [r, g, b] of the pixels at `points` ([{x, y}]). */
  async colors(points) {
    const text = (await this.#request(`colors ${points.map((p) => `${p.x} ${p.y}`).join(" ")}`)).toString().trim();
    return text.split(" ").map((hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)));
  }

  /** The whole screen: { width, height, pixels } (RGB bytes, row by row). */
  async shot() {
    const answer = await this.#request("shot");
    const end = answer.indexOf(10);
    const [width, height] = answer.subarray(0, end).toString().split(" ").map(Number);
    return { width, height, pixels: answer.subarray(end + 1) };
  }

  close() {
    this.#child.stdin.end();
  }
}

/** Saves a shot as a binary PPM picture (for a screen that was not the one awaited). */
export function savePpm(shot, path) {
  writeFileSync(path, Buffer.concat([Buffer.from(`P6\n${shot.width} ${shot.height}\n255\n`), shot.pixels]));
}

const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

function colourAt(shot, x, y) {
  const i = (y * shot.width + x) * 3;
  return [shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]];
}

// Every pixel of the square of half-side `radius` around (x, y) has the centre's colour.
function uniformAround(shot, x, y, radius) {
  if (x < radius || y < radius || x + radius >= shot.width || y + radius >= shot.height) return false;
  const centre = colourAt(shot, x, y);
  for (let dy = -radius; dy <= radius; dy += 2) {
    for (let dx = -radius; dx <= radius; dx += 2) {
      if (distance(colourAt(shot, x + dx, y + dy), centre) > 4) return false;
    }
  }
  return true;
}

const inside = (box, x, y) =>
  x >= box.left - 8 && x <= box.left + box.width + 8 && y >= box.top - 8 && y <= box.top + box.height + 8;

const GRID = 6;
const UNIFORM_RADIUS = 8;
const LEAST_DIFFERENCE = 60;
const POINTS = 4;

/**
 * Signatures of the screens in `shots` (a Map: screen name -> pictures of it
 * at rest, taken at different moments and with different contents): for each
 * screen, up to four pixels, far apart, that keep one colour in every picture
 * of it, lie inside a patch of that colour, stay out of the screen's `moving`
 * boxes, and differ from that spot in every picture of every other screen.
 * Gives a Map: name -> { points: [{x, y, colour, tolerance}] }.
 */
export function learnSignatures(shots, moving = new Map()) {
  const signatures = new Map();
  for (const [name, own] of shots) {
    const others = [...shots].filter(([other]) => other !== name).flatMap(([, list]) => list);
    const candidates = [];
    const first = own[0];
    for (let y = GRID; y < first.height - GRID; y += GRID) {
      for (let x = GRID; x < first.width - GRID; x += GRID) {
        if ((moving.get(name) ?? []).some((box) => inside(box, x, y))) continue;
        const colour = colourAt(first, x, y);
        if (!own.every((shot) => uniformAround(shot, x, y, UNIFORM_RADIUS) && distance(colourAt(shot, x, y), colour) <= 4)) {
          continue;
        }
        const difference = Math.min(...others.map((shot) => distance(colourAt(shot, x, y), colour)));
        if (difference >= LEAST_DIFFERENCE) candidates.push({ x, y, colour, difference });
      }
    }
    if (candidates.length === 0) throw new Error(`no pixel tells the ${name} screen from the others`);
    // The most different first, then each next one as far as can be from those taken.
    candidates.sort((a, b) => b.difference - a.difference);
    const chosen = [candidates[0]];
    while (chosen.length < POINTS && chosen.length < candidates.length) {
      let best = null;
      let bestSpread = -1;
      for (const c of candidates) {
        const spread = Math.min(...chosen.map((p) => Math.hypot(p.x - c.x, p.y - c.y)));
        if (spread > bestSpread) {
          best = c;
          bestSpread = spread;
        }
      }
      if (bestSpread <= 0) break;
      chosen.push(best);
    }
    signatures.set(name, {
      points: chosen.map(({ x, y, colour, difference }) => ({ x, y, colour, tolerance: Math.min(40, difference / 2) })),
    });
  }
  return signatures;
}

/** True when the colours read at a signature's points are its own. */
export function matches(signature, colours) {
  return signature.points.every((point, i) => distance(colours[i], point.colour) <= point.tolerance);
}

/**
 * Waits until the display shows the screen of `signature`; gives the moment
 * (performance.now()) of the first reading that showed it, or null after
 * `timeoutMs`.
 */
export async function waitForScreen(probe, signature, { timeoutMs = 15000, pollMs = 5 } = {}) {
  const points = signature.points;
  const end = performance.now() + timeoutMs;
  while (performance.now() < end) {
    const colours = await probe.colors(points);
    const at = performance.now();
    if (matches(signature, colours)) return at;
    await sleep(pollMs);
  }
  return null;
}

/** Which of the screens in `signatures` the display shows now, or null. */
export async function shownScreen(probe, signatures) {
  for (const [name, signature] of signatures) {
    if (matches(signature, await probe.colors(signature.points))) return name;
  }
  return null;
}
