// The host as a plain process, without WebDriver: exit statuses and the
// inspector lock-down of a production start.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { connect } from "node:net";
import { after, before, describe, test } from "node:test";

import { freePort, hostBinary, tempFolder } from "./lib/host.mjs";

function startProcess(args, env) {
  const child = spawn(hostBinary(), args, { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...env } });
  let stderr = "";
  let stdout = "";
  child.stderr.on("data", (d) => (stderr += d));
  child.stdout.on("data", (d) => (stdout += d));
  const exited = new Promise((resolve) =>
    child.once("exit", (code, signal) => resolve({ code, signal, stderr, stdout })),
  );
  return { child, exited };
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

  test("fails to start with 101 and a clear message", async () => {
    const cases = [
      { args: ["--data-dir", profile.path], env: { DISPLAY: ":31999", WAYLAND_DISPLAY: "" }, says: "cannot open the display" },
      { args: ["--frobnicate"], env: {}, says: "unknown option --frobnicate" },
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
