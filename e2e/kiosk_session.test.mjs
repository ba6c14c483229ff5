// The kiosk session as turnora-kiosk.service runs it (host/data/
// kiosk-session: cage showing turnora-totem --kiosk on a private session bus
// with the user's keyring), as a normal user, with cage's X11 backend showing
// its output as a window on the suite's X server. The token is stored the
// way the README says (kiosk-session --run turnora-ctl invoke
// save_totem_token -) and the settings file names a devserver on a free port
// and the printer, so the session opens on the attract loop; its picture must
// fill the whole output, without a title bar. Killing the kiosk must end the
// session (systemd then starts it again). The picture is kept as
// artifacts/e2e/kiosk-session.png (docs/screens/kiosk-session.png).
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { chmodSync, chownSync, copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startDevserverOnAnyPort } from "./lib/devserver.mjs";
import { REPO_ROOT, hostBinary, tempFolder, testTool } from "./lib/host.mjs";
import { ARTIFACTS_DIR } from "./lib/kiosk.mjs";
import { readPpm, writePng } from "./lib/picture.mjs";
import { waitUntil } from "./lib/wait.mjs";

const hasCage = spawnSync("sh", ["-c", "command -v cage"]).status === 0;

const x11 = (...args) => execFileSync(testTool("x11-window"), args, { encoding: "utf8" });
const windows = () =>
  x11("list")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));

/** Process ids of everything still running as `uid` (zombies are past running). */
function processesOf(uid) {
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .filter((pid) => {
      try {
        const status = readFileSync(`/proc/${pid}/status`, "utf8");
        return /^Uid:\s+(\d+)/m.exec(status)?.[1] === String(uid) && !/^State:\s+Z/m.test(status);
      } catch {
        return false;
      }
    })
    .map(Number);
}

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 4);

describe("the kiosk session in cage", { skip: !hasCage && "cage is not installed" }, () => {
  let folder;
  let server;
  let user = null; // { name, uid, gid } of a throw-away user when run as root
  // The session's programs, copied where the test user can reach them: a
  // clone under root's home (mode 0700) is out of that user's reach.
  let programs;
  const started = [];

  before(async () => {
    server = await startDevserverOnAnyPort();
    folder = tempFolder("turnora-cage-");
    chmodSync(folder.path, 0o755);
    if (process.getuid() === 0) {
      // cage refuses to run as root: a throw-away system user runs the session.
      const name = `tt-cage-${process.pid}`.slice(0, 31);
      execFileSync("useradd", ["--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name]);
      const id = (flag) => Number(execFileSync("id", [flag, name], { encoding: "utf8" }).trim());
      user = { name, uid: id("-u"), gid: id("-g") };
    }
    const bin = join(folder.path, "bin");
    mkdirSync(bin, { mode: 0o755 });
    programs = {
      session: join(bin, "kiosk-session"),
      kiosk: join(bin, "turnora-totem"),
      ctl: join(bin, "turnora-ctl"),
    };
    copyFileSync(join(REPO_ROOT, "host", "data", "kiosk-session"), programs.session);
    copyFileSync(hostBinary(), programs.kiosk);
    copyFileSync(join(dirname(hostBinary()), "tools", "turnora-ctl"), programs.ctl);
    for (const program of Object.values(programs)) chmodSync(program, 0o755);
    for (const dir of ["home", "runtime"]) {
      mkdirSync(join(folder.path, dir), { mode: 0o700 });
      if (user) chownSync(join(folder.path, dir), user.uid, user.gid);
    }
  });

  after(async () => {
    for (const child of started) {
      if (child.exitCode === null && child.signalCode === null) {
        try {
          process.kill(-child.pid, "SIGKILL");
        } catch {
          // gone meanwhile
        }
      }
    }
    if (user) {
      // What the session left (the keyring daemon detaches itself) ends with it.
      await waitUntil(
        () => {
          for (const pid of processesOf(user.uid)) process.kill(pid, "SIGKILL");
          return processesOf(user.uid).length === 0;
        },
        { what: "the test user's processes to end" },
      ).catch(() => {});
      // --force: a zombie left to a parent that does not reap still counts as the user's.
      const removed = spawnSync("userdel", ["--force", user.name], { encoding: "utf8" });
      assert.equal(removed.status, 0, `userdel ${user.name}: ${removed.stderr}`);
    }
    await folder.dispose();
    await server?.stop();
  });

  test("opens on the attract loop over the whole output, and ends when the kiosk is killed", { timeout: 120000 }, async () => {
    const settings = join(folder.path, "totem.conf");
    writeFileSync(settings, `[totem]\nserver_url = ${server.api}\nprinter = Recepcao\nkiosk = true\n`);
    const env = {
      PATH: "/usr/local/bin:/usr/bin:/bin",
      HOME: join(folder.path, "home"),
      XDG_RUNTIME_DIR: join(folder.path, "runtime"),
      DISPLAY: process.env.DISPLAY,
      // As on the kiosk's own screen, but cage's output is a window on this X server.
      WLR_BACKENDS: "x11",
      WLR_RENDERER: "pixman",
      WLR_LIBINPUT_NO_DEVICES: "1",
      NO_AT_BRIDGE: "1",
      TURNORA_TOTEM: programs.kiosk,
    };
    const envArgs = Object.entries(env).map(([k, v]) => `${k}=${v}`);
    const asUser = (command) =>
      user ? ["runuser", ["-u", user.name, "--", "env", "-i", ...envArgs, ...command]] : ["env", ["-i", ...envArgs, ...command]];

    // Provisioning over a remote shell: the token on standard input only.
    const provisioned = spawnSync(...asUser([programs.session, "--run", programs.ctl, "invoke", "save_totem_token", "-"]), {
      input: JSON.stringify({ token: "demo-centro" }),
      encoding: "utf8",
      timeout: 60000,
    });
    assert.equal(provisioned.stdout, '{"ok": null}\n', provisioned.stderr);

    const before = new Set(windows().map((w) => w.id));
    const session = spawn(...asUser([programs.session, "--config", settings, "--data-dir", join(folder.path, "home", "web")]), {
      detached: true,
    });
    started.push(session);
    let log = "";
    session.stdout.on("data", (d) => (log += d));
    session.stderr.on("data", (d) => (log += d));
    const ended = new Promise((r) => session.once("exit", (code, signal) => r({ code, signal })));

    const output = await waitUntil(() => windows().find((w) => !before.has(w.id)), {
      what: "cage's output window",
      timeoutMs: 20000,
    }).catch((error) => assert.fail(`${error.message}\n${log}`));

    // The attract loop: one dark background along every edge of the output,
    // the advert and its frame in the middle.
    const shot = join(folder.path, "shot.ppm");
    const look = () => {
      x11("shot", String(output.id), shot);
      const picture = readPpm(shot);
      const { width: w, height: h } = picture;
      const edges = [[0, 0], [w >> 1, 0], [w - 1, 0], [0, h >> 1], [w - 1, h >> 1], [0, h - 1], [w >> 1, h - 1], [w - 1, h - 1]];
      const background = picture.rgb(0, 0);
      const dark = background.every((v) => v < 110) && background[2] > background[0];
      const row = Array.from({ length: w }, (_, x) => picture.rgb(x, h >> 1));
      const content = row.map((rgb, x) => (near(rgb, background) ? -1 : x)).filter((x) => x >= 0);
      const ready = dark && edges.every(([x, y]) => near(picture.rgb(x, y), background)) && content.length > w / 2;
      return ready && { picture, left: content[0], right: w - 1 - content[content.length - 1] };
    };
    await waitUntil(look, { what: "the attract loop in cage", timeoutMs: 45000 }).catch((error) =>
      assert.fail(`${error.message}\n${log}\n${server.log()}`),
    );
    // Fonts and pictures settle; the picture kept is taken then.
    await new Promise((r) => setTimeout(r, 2000));
    const seen = look();
    assert.ok(seen, "the attract loop went away");
    assert.ok(Math.abs(seen.left - seen.right) <= 2, `the page is not laid out over the whole output: ${seen.left} ${seen.right}`);
    mkdirSync(ARTIFACTS_DIR, { recursive: true });
    writePng(join(ARTIFACTS_DIR, "kiosk-session.png"), seen.picture);
    assert.match(log, /\[host\] turnora-totem .* starting in kiosk mode; central server: http:\/\/127\.0\.0\.1:\d+\/api/);
    assert.match(server.log(), /GET \/api\/totem\/\{token\} 200/);

    // The kiosk killed: cage ends with it, and so does the session.
    const kiosk = readdirSync("/proc")
      .filter((entry) => /^\d+$/.test(entry))
      .find((pid) => {
        try {
          return readFileSync(`/proc/${pid}/cmdline`, "utf8").startsWith(`${programs.kiosk}\0--kiosk`);
        } catch {
          return false;
        }
      });
    assert.ok(kiosk, `no kiosk process among the session's\n${log}`);
    process.kill(Number(kiosk), "SIGKILL");
    const end = await Promise.race([ended, new Promise((r) => setTimeout(() => r("still running"), 15000))]);
    assert.notEqual(end, "still running", `the session outlived its kiosk\n${log}`);
  });

  test("a session that keeps ending soon after it starts comes back slower each time", async () => {
    const runtime = join(folder.path, "pause");
    mkdirSync(runtime);
    const pause = () =>
      spawnSync(programs.session, ["--pause"], { env: { ...process.env, RUNTIME_DIRECTORY: runtime }, encoding: "utf8" });
    assert.equal(pause().stderr, "", "the first start waits for nothing");
    const second = pause();
    assert.equal(second.status, 0);
    assert.match(second.stderr, /ended 1 time\(s\) in a row within 60 s; starting again in 2 s/);
    assert.match(pause().stderr, /ended 2 time\(s\) in a row within 60 s; starting again in 4 s/);
  });
});
