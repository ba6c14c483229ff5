// The virtual receipt printers of scripts/with-cups (which e2e/run starts):
// waiting for the jobs they receive, setting what they answer when asked for
// their status, drawing a job as a picture or reading its lines with
// turnora-ctl, and reading its QR code with zbarimg.
import { execFile } from "node:child_process";
import { existsSync, readFileSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { promisify } from "node:util";

import { REPO_ROOT } from "./host.mjs";
import { waitUntil } from "./wait.mjs";

const run = promisify(execFile);

/** The capture folder of the virtual printers; fails when the suite runs outside e2e/run. */
export function captureDir() {
  const dir = process.env.TURNORA_VIRTUAL_PRINTER_DIR;
  if (!dir || !process.env.CUPS_SERVER) {
    throw new Error("no private CUPS scheduler: run the suite through e2e/run");
  }
  return dir;
}

/** Names of the complete jobs queue `name` has received so far, oldest first. */
export function jobsOf(name) {
  const folder = join(captureDir(), name);
  if (!existsSync(folder)) return [];
  return readdirSync(folder)
    .filter((file) => file.endsWith(".bin"))
    .sort()
    .map((file) => join(folder, file));
}

/** Waits until queue `name` holds `count` complete jobs; gives the last one's bytes and path. */
export async function waitForJob(name, count, { timeoutMs = 15000 } = {}) {
  const jobs = await waitUntil(() => {
    const seen = jobsOf(name);
    return seen.length >= count ? seen : null;
  }, { timeoutMs, what: `job ${count} on the virtual printer ${name}` });
  const path = jobs[count - 1];
  return { path, bytes: readFileSync(path) };
}

/** tcp://127.0.0.1:PORT of a virtual printer started without a queue (with-cups --direct NAME). */
export function directPrinter(name) {
  return `tcp://127.0.0.1:${readFileSync(join(captureDir(), `${name}.port`), "utf8").trim()}`;
}

/**
 * What virtual printer `name` answers to the ESC/POS status requests from now
 * on: words among paper-end, paper-near-end, cover-open, offline and silent;
 * "" when all is well.
 */
export function setPrinterState(name, words) {
  const file = join(captureDir(), `${name}.status`);
  writeFileSync(`${file}.part`, words);
  renameSync(`${file}.part`, file);
}

export function turnoraCtl() {
  const buildDir = resolve(REPO_ROOT, process.env.TURNORA_BUILD_DIR ?? "build/test");
  const binary = join(buildDir, "host", "tools", "turnora-ctl");
  if (!existsSync(binary)) throw new Error(`no turnora-ctl at ${binary}: build it first`);
  return binary;
}

/** Draws the printed ticket of a captured job as a PNG at `pngPath`. */
export async function drawTicket(binPath, pngPath) {
  await run(turnoraCtl(), ["ticket", binPath, "-o", pngPath]);
}

/** The printed lines of a captured job as the preview reads them (turnora-ctl ticket -o OUT.txt). */
export async function readTicket(binPath, txtPath) {
  await run(turnoraCtl(), ["ticket", binPath, "-o", txtPath]);
  return readFileSync(txtPath, "utf8").split("\n");
}

/** The texts of the QR codes zbarimg finds in a picture, one per code. */
export async function readQrCodes(pngPath) {
  try {
    const { stdout } = await run("zbarimg", ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", pngPath]);
    return stdout.split("\n").filter((line) => line !== "");
  } catch (error) {
    // zbarimg ends with status 4 when the picture holds no code.
    if (error.code === 4) return [];
    throw error;
  }
}
