// Smoke test of the real host: page origin, bridge transport, lock-down and
// what survives a restart. Independent of the front end's screens: it only
// runs scripts in whatever page the host serves.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, describe, test } from "node:test";

import { PAGE_ORIGIN, descendantsOf, invoke, startDriver, startHost, tempFolder } from "./lib/host.mjs";

/** Polls `condition` every 50 ms for up to 20 s. */
async function until(condition) {
  for (let i = 0; i < 400; i++) {
    if (condition()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`still not true after 20 s: ${condition}`);
}

/** A loopback web server that counts the requests it gets. */
async function countingSite() {
  let hits = 0;
  const server = createServer((req, res) => {
    hits++;
    res.writeHead(200, { "content-type": "text/html" });
    res.end("<!doctype html><title>foreign</title><p>foreign page</p>");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    hits: () => hits,
    close: () => new Promise((r) => server.close(r)),
  };
}

describe("kiosk host", () => {
  let driver;
  let profile;
  let session;

  before(async () => {
    driver = await startDriver();
    profile = tempFolder();
    session = await startHost(driver, { dataDir: profile.path });
  });

  after(async () => {
    await session?.delete().catch(() => {});
    await driver?.stop();
    await profile?.dispose();
  });

  test("serves the page from its own secure origin, without a content policy", async () => {
    const seen = await session.executeAsync(`
      const done = arguments[0];
      fetch("/index.html?x=1#top").then(async (r) => done({
        origin: location.origin,
        href: location.href,
        secure: isSecureContext,
        status: r.status,
        type: r.headers.get("content-type"),
        allowOrigin: r.headers.get("access-control-allow-origin"),
        policy: r.headers.get("content-security-policy"),
      }), (e) => done({ failed: String(e) }));
    `);
    assert.deepEqual(seen, {
      origin: PAGE_ORIGIN,
      href: "turnora://totem.localhost/index.html",
      secure: true,
      status: 200,
      type: "text/html",
      allowOrigin: "turnora://totem.localhost",
      policy: null,
    });
  });

  test("invoke of an unknown command rejects with the plain failure text", async () => {
    for (const name of ["no_such_command", "Get_printers"]) {
      assert.deepEqual(await invoke(session, name), {
        error: `Command ${name} not found`,
        type: "string",
      });
    }
  });

  test("a call without the run key is not answered, while keyed calls are", async () => {
    const outcome = await session.executeAsync(`
      const done = arguments[0];
      const handler = window.webkit.messageHandlers.turnora;
      const unkeyed = handler.postMessage({ key: "0000000000000000000", cmd: "get_printers", args: {} })
        .then(() => "unkeyed call answered", () => "unkeyed call answered");
      const keyed = window.__HOST_INTERNALS__.invoke("no_such_command")
        .then(() => "keyed call answered", () => "keyed call answered");
      Promise.race([unkeyed, keyed]).then(done);
    `);
    assert.equal(outcome, "keyed call answered");
  });

  test("the page cannot replace the bridge object or find the key on it", async () => {
    const seen = await session.execute(`
      const before = window.__HOST_INTERNALS__;
      try { window.__HOST_INTERNALS__ = { invoke: () => "fake" }; } catch {}
      let redefined = true;
      try { Object.defineProperty(window, "__HOST_INTERNALS__", { value: 1 }); } catch { redefined = false; }
      const bridge = window.__HOST_INTERNALS__;
      return {
        same: bridge === before,
        redefined,
        frozen: Object.isFrozen(bridge),
        keys: Object.getOwnPropertyNames(bridge),
        present: "__HOST_INTERNALS__" in window,
      };
    `);
    assert.deepEqual(seen, { same: true, redefined: false, frozen: true, keys: ["invoke"], present: true });
  });

  test("refuses to leave the page origin, in the main frame and in subframes", async () => {
    const site = await countingSite();
    try {
      const seen = await session.executeAsync(
        `const [foreign, done] = arguments;
         const frame = document.createElement("iframe");
         frame.src = foreign;
         document.body.appendChild(frame);
         location.href = foreign;
         window.open(foreign);
         // Give the refused loads time to have happened, were they allowed.
         setTimeout(() => done({ href: location.href }), 1500);`,
        [site.url],
      );
      assert.equal(seen.href, "turnora://totem.localhost/index.html");
      assert.equal(site.hits(), 0, "the foreign site was contacted");
      assert.equal(await session.url(), "turnora://totem.localhost/index.html");
    } finally {
      await site.close();
    }
  });
});

describe("kiosk host when its web process dies", () => {
  let driver;
  let profile;
  let loads;

  before(async () => {
    driver = await startDriver();
    profile = tempFolder();
    loads = await countingSite();
  });

  after(async () => {
    // WebDriver drops a session whose page crashed; the host lives on.
    for (const p of descendantsOf(driver.pid)) {
      if (p.command[0]?.endsWith("/turnora-totem")) process.kill(p.pid, "SIGTERM");
    }
    await driver?.stop();
    await loads?.close();
    await profile?.dispose();
  });

  test("reloads the page and says so in one line", async () => {
    // The host tells a loopback address each time its page has loaded.
    await startHost(driver, { dataDir: profile.path, args: ["--bench-beacon", loads.url] });
    await until(() => loads.hits() === 1);
    const webProcesses = descendantsOf(driver.pid).filter((p) => p.command[0]?.endsWith("/WebKitWebProcess"));
    assert.equal(webProcesses.length, 1, JSON.stringify(webProcesses));
    process.kill(webProcesses[0].pid, "SIGKILL");

    await until(() => loads.hits() === 2);
    const lines = driver.output().split("\n").filter((l) => l.startsWith("[host] web process ended"));
    assert.deepEqual(lines, ["[host] web process ended (crashed), reloading the page"]);
  });
});

describe("kiosk host across a restart", () => {
  let driver;
  let profile;

  before(async () => {
    driver = await startDriver();
    profile = tempFolder();
  });

  after(async () => {
    await driver?.stop();
    await profile?.dispose();
  });

  test("keeps the page's Web Storage", async () => {
    const first = await startHost(driver, { dataDir: profile.path });
    try {
      await first.execute(`localStorage.setItem("selected_printer", "Balcão 1");`);
    } finally {
      await first.delete();
    }
    const second = await startHost(driver, { dataDir: profile.path });
    try {
      assert.equal(await second.execute(`return localStorage.getItem("selected_printer");`), "Balcão 1");
    } finally {
      await second.delete();
    }
  });

  test("keeps the saved token in the Secret Service", async () => {
    const token = `e2e-token-${process.pid}-${Date.now()}`;
    const first = await startHost(driver, { dataDir: profile.path });
    try {
      assert.deepEqual(await invoke(first, "save_totem_token", { token }), { ok: null });
    } finally {
      await first.delete();
    }
    const second = await startHost(driver, { dataDir: profile.path });
    try {
      assert.deepEqual(await invoke(second, "get_totem_token"), { ok: token });
      assert.deepEqual(await invoke(second, "remove_totem_token"), { ok: null });
      assert.deepEqual(await invoke(second, "get_totem_token"), { ok: null });
    } finally {
      await second.delete();
    }
  });
});
