// What the display shows, without asking the page: the screen-probe helper
// reads pixels of the X server's root window, and each of the kiosk's screens
// is told by a few pixels whose colour no other screen has there (its
// signature), learnt from pictures of the screens taken once at the start.
import { spawn } from "node:child_process";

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

const insideBy = (box, x, y, margin) =>
  x >= box.left + margin && x <= box.left + box.width - margin && y >= box.top + margin && y <= box.top + box.height - margin;

const GRID = 6;
const UNIFORM_RADIUS = 8;
const LEAST_DIFFERENCE = 60;
const POINTS = 4;

/**
 * Signatures of the screens in `shots` (a Map: screen name -> pictures of it
 * at rest, taken at different moments and with different contents): for each
 * screen, up to four pixels, far apart, that keep one colour in every picture
 * of it, lie inside a patch of that colour, stay out of the screen's `moving`
 * boxes, and differ from that spot in every picture of every other screen
 * (at least one such pixel; the others then differ from some screens).
 * A screen with `parts` is told only by pixels inside them, and each part may
 * stand elsewhere in another state of the screen (its `shifts`): the pixel
 * must then differ from the other screens there too, and the screen is shown
 * when all its pixels are seen in any one of its states.
 * Gives a Map: name -> { points: [{x, y, colour, tolerance, shifts}] }.
 */
export function learnSignatures(shots, { moving = new Map(), parts = new Map() } = {}) {
  const signatures = new Map();
  for (const [name, own] of shots) {
    const others = [...shots].filter(([other]) => other !== name).flatMap(([, list]) => list);
    const first = own[0];
    const areas = parts.get(name) ?? [{ box: { left: 0, top: 0, width: first.width, height: first.height }, shifts: [{ dx: 0, dy: 0 }] }];
    const candidates = [];
    for (let y = GRID; y < first.height - GRID; y += GRID) {
      for (let x = GRID; x < first.width - GRID; x += GRID) {
        if ((moving.get(name) ?? []).some((box) => inside(box, x, y))) continue;
        const area = areas.find(({ box }) => insideBy(box, x, y, UNIFORM_RADIUS));
        if (!area) continue;
        const colour = colourAt(first, x, y);
        if (!own.every((shot) => uniformAround(shot, x, y, UNIFORM_RADIUS) && distance(colourAt(shot, x, y), colour) <= 4)) {
          continue;
        }
        let difference = Infinity;
        let most = 0;
        for (const { dx, dy } of area.shifts) {
          const [sx, sy] = [x + dx, y + dy];
          if (sx < 0 || sy < 0 || sx >= first.width || sy >= first.height) difference = most = 0;
          for (const shot of others) {
            const d = distance(colourAt(shot, sx, sy), colour);
            difference = Math.min(difference, d);
            most = Math.max(most, d);
          }
        }
        if (most >= LEAST_DIFFERENCE) candidates.push({ x, y, colour, difference, most, area, shifts: area.shifts });
      }
    }
    // Pixels unlike every other screen tell the screen; when there are few,
    // pixels unlike some of them confirm it (a white ticket on the issued
    // screen, where the light screens are white too).
    const telling = candidates.filter((c) => c.difference >= LEAST_DIFFERENCE);
    if (telling.length === 0) throw new Error(`no pixel tells the ${name} screen from the others`);
    telling.sort((a, b) => b.difference - a.difference);
    const chosen = [telling[0]];
    const spreadFrom = (c) => Math.min(...chosen.map((p) => Math.hypot(p.x - c.x, p.y - c.y)));
    // Each part of the screen shows (the ticket itself on the issued screen)...
    for (const area of areas) {
      const own = candidates.filter((c) => c.area === area);
      if (own.length === 0 || chosen.some((c) => c.area === area) || chosen.length >= POINTS) continue;
      own.sort((a, b) => spreadFrom(b) - spreadFrom(a));
      chosen.push(own[0]);
    }
    // ...and the rest as far apart as can be.
    for (const pool of [telling, candidates]) {
      while (chosen.length < POINTS) {
        let best = null;
        let bestSpread = UNIFORM_RADIUS * 4;
        for (const c of pool) {
          if (c.shifts.length !== chosen[0].shifts.length) continue;
          const spread = spreadFrom(c);
          if (spread > bestSpread) {
            best = c;
            bestSpread = spread;
          }
        }
        if (!best) break;
        chosen.push(best);
      }
    }
    signatures.set(name, {
      points: chosen.map(({ x, y, colour, difference, most, shifts }) => ({
        x,
        y,
        colour,
        tolerance: Math.min(40, (difference >= LEAST_DIFFERENCE ? difference : most) / 2),
        shifts,
      })),
    });
  }
  return signatures;
}

/** The pixels to read for a signature: each point in each state of the screen, state after state. */
function spotsOf(signature) {
  const states = signature.points[0].shifts.length;
  const spots = [];
  for (let k = 0; k < states; k++) {
    for (const { x, y, shifts } of signature.points) spots.push({ x: x + shifts[k].dx, y: y + shifts[k].dy });
  }
  return spots;
}

/** True when the colours read at a signature's spots show its screen in one of its states. */
export function matches(signature, colours) {
  const n = signature.points.length;
  for (let k = 0; k * n < colours.length; k++) {
    if (signature.points.every((point, i) => distance(colours[k * n + i], point.colour) <= point.tolerance)) return true;
  }
  return false;
}

/**
 * Waits until the display shows the screen of `signature`; gives the moment
 * (performance.now()) of the first reading that showed it, or null after
 * `timeoutMs`.
 */
export async function waitForScreen(probe, signature, { timeoutMs = 15000, pollMs = 5 } = {}) {
  const spots = spotsOf(signature);
  const end = performance.now() + timeoutMs;
  while (performance.now() < end) {
    const colours = await probe.colors(spots);
    const at = performance.now();
    if (matches(signature, colours)) return at;
    await sleep(pollMs);
  }
  return null;
}

/** Which of the screens in `signatures` the display shows now, or null. */
export async function shownScreen(probe, signatures) {
  for (const [name, signature] of signatures) {
    if (matches(signature, await probe.colors(spotsOf(signature)))) return name;
  }
  return null;
}
