// The host as a plain process, without WebDriver: exit statuses, the
// inspector lock-down of a production start, and its way of drawing on a
// machine without a graphics processor.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { connect } from "node:net";
import { after, before, describe, test } from "node:test";

import { descendantsOf, freePort, hostBinary, tempFolder, testTool } from "./lib/host.mjs";
import { waitUntil } from "./lib/wait.mjs";

function startProcess(args, env) {
  const child = spawn(hostBinary(), args, { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...env } });
  let stderr = "";
  let stdout = "";
  child.stderr.on("data", (d) => (stderr += d));
  child.stdout.on("data", (d) => (stdout += d));
  const exited = new Promise((resolve) =>
    child.once("exit", (code, signal) => resolve({ code, signal, stderr, stdout })),
  );
  return { child, exited, stderr: () => stderr };
}

function portAnswers(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

describe("host process", () => {
  let profile;
  let loads;
  let loadCount = 0;
  let onLoad = () => {};

  before(async () => {
    profile = tempFolder();
    loads = createServer((req, res) => {
      loadCount++;
      onLoad();
      res.writeHead(204);
      res.end();
    });
    await new Promise((r) => loads.listen(0, "127.0.0.1", r));
  });

  after(async () => {
    await new Promise((r) => loads.close(r));
    await profile.dispose();
  });

  test("ignores inherited inspector settings and exits with 0 when the system closes it", async () => {
    const [httpInspector, inspector] = [await freePort(), await freePort()];
    const loaded = new Promise((r) => (onLoad = r));
    const host = startProcess(
      ["--data-dir", profile.path, "--bench-beacon", `http://127.0.0.1:${loads.address().port}/loaded`],
      {
        WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpInspector}`,
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
      },
    );
    try {
      await Promise.race([loaded, host.exited.then((e) => assert.fail(`host ended early: ${e.stderr}`))]);
      assert.equal(await portAnswers(httpInspector), false, "an inspector listens");
      assert.equal(await portAnswers(inspector), false, "an inspector listens");
    } finally {
      host.child.kill("SIGTERM");
    }
    const end = await host.exited;
    assert.equal(end.code, 0, end.stderr);
    assert.equal(end.stdout, "");
    assert.equal(loadCount, 1);
  });

  test("kiosk mode covers the screen undecorated and ignores close requests; SIGTERM ends it with 0", async () => {
    const settings = join(profile.path, "kiosk.conf");
    writeFileSync(settings, "[totem]\nkiosk = true\n");
    const x11 = (...args) => execFileSync(testTool("x11-window"), args, { encoding: "utf8" });
    const windowOf = (pid) =>
      x11("list")
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line))
        .find((w) => w.pid === pid);
    const cases = [
      { name: "--kiosk", args: ["--kiosk"], kiosk: true },
      { name: "kiosk = true in the settings", args: ["--config", settings], kiosk: true },
      { name: "outside kiosk mode", args: [], kiosk: false },
    ];
    for (const c of cases) {
      const loaded = new Promise((r) => (onLoad = r));
      const host = startProcess([
        "--data-dir", profile.path, "--bench-beacon", `http://127.0.0.1:${loads.address().port}/loaded`, ...c.args,
      ]);
      let closing = false;
      try {
        await Promise.race([loaded, host.exited.then((e) => assert.fail(`${c.name}: host ended early: ${e.stderr}`))]);
        const window = await waitUntil(() => windowOf(host.child.pid), { what: `${c.name}: the host's window` });
        if (c.kiosk) {
          const screen = { x: 0, y: 0, width: window.screen_width, height: window.screen_height };
          await waitUntil(() => {
            const w = windowOf(host.child.pid);
            return w.x === 0 && w.y === 0 && w.width === w.screen_width && w.height === w.screen_height;
          }, { what: `${c.name}: the window to cover the screen ${JSON.stringify(screen)}` });
          assert.equal(windowOf(host.child.pid).decorated, false, c.name);
        } else {
          assert.deepEqual([window.width, window.height, window.decorated], [800, 600, true], c.name);
        }
        // What a window manager sends for Alt+F4 or the window's close button.
        x11("close", String(window.id));
        if (c.kiosk) {
          await waitUntil(() => host.stderr().includes("close request ignored"), { what: `${c.name}: the ignored close request` });
          await new Promise((r) => setTimeout(r, 500));
          assert.equal(host.child.exitCode, null, `${c.name}: a close request ended the kiosk`);
          host.child.kill("SIGTERM");
        }
        // Outside kiosk mode the close request itself ends the host: a signal
        // on top of it would race its own way out.
        closing = true;
      } finally {
        if (!closing && host.child.exitCode === null) host.child.kill("SIGTERM");
      }
      const end = await host.exited;
      assert.equal(end.code, 0, `${c.name}: ${end.stderr}`);
    }
  });

  test("without a graphics processor the page is painted, not composited in software", async (t) => {
    let devices = [];
    try {
      devices = readdirSync("/dev/dri");
    } catch {
      // no /dev/dri: no graphics processor
    }
    if (devices.some((name) => name.startsWith("renderD"))) {
      t.skip("this machine has a graphics processor");
      return;
    }
    const loaded = new Promise((r) => (onLoad = r));
    // As a kiosk starts, without the test display's override of WebKit's renderer.
    const host = startProcess(
      ["--data-dir", profile.path, "--bench-beacon", `http://127.0.0.1:${loads.address().port}/loaded`],
      { WEBKIT_DISABLE_DMABUF_RENDERER: undefined },
    );
    try {
      await Promise.race([loaded, host.exited.then((e) => assert.fail(`host ended early: ${e.stderr}`))]);
      // Let the page draw a few frames: the compositor starts with the first one.
      await new Promise((r) => setTimeout(r, 1500));
      const threads = descendantsOf(host.child.pid)
        .filter((p) => p.command[0]?.endsWith("WebKitWebProcess"))
        .flatMap((p) => readdirSync(`/proc/${p.pid}/task`).map((task) => {
          try {
            return readFileSync(`/proc/${p.pid}/task/${task}/comm`, "utf8").trim();
          } catch {
            return "";
          }
        }));
      assert.ok(threads.length > 0, "no web process found");
      assert.deepEqual(threads.filter((name) => /Compositor|llvmpipe/.test(name)), [], "compositing threads in the web process");
      assert.match(host.stderr(), /\[host\] no graphics processor \(no render node in \/dev\/dri\): the page is painted without compositing/);
    } finally {
      host.child.kill("SIGTERM");
    }
    assert.equal((await host.exited).code, 0);
  });

  test("fails to start with 101 and a clear message", async () => {
    const cases = [
      { args: ["--data-dir", profile.path], env: { DISPLAY: ":31999", WAYLAND_DISPLAY: "" }, says: "cannot open the display" },
    ];
    for (const { args, env, says } of cases) {
      const end = await startProcess(args, env).exited;
      assert.equal(end.code, 101, says);
      assert.match(end.stderr, new RegExp(`^\\[host\\] start-up failed: .*${says}`, "m"));
    }
  });

  test("--version prints the tree's version and opens no display", async () => {
    const version = readFileSync(new URL("../VERSION", import.meta.url), "utf8").trim();
    const end = await startProcess(["--version"], { DISPLAY: ":31999", WAYLAND_DISPLAY: "" }).exited;
    assert.equal(end.code, 0, end.stderr);
    assert.equal(end.stdout, `turnora-totem ${version}\n`);
  });
});
