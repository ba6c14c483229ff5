// The installation's settings file and its drop-ins in the real host: the
// page talks to the central server that the file names (a devserver on a port
// the page was not built for), chooses the drop-in's printer over the file's
// on its first start and gets the drop-in's screen hours, and the host's log
// never holds the access token.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startDevserverOnAnyPort } from "./lib/devserver.mjs";
import { invoke, startDriver, startHost, tempFolder, waitForPage } from "./lib/host.mjs";
import { gone, shown, storedSetting } from "./lib/kiosk.mjs";
import { waitUntil } from "./lib/wait.mjs";

const TOKEN = "demo-centro";

describe("settings file", () => {
  let driver;
  let profile;
  let server;

  before(async () => {
    server = await startDevserverOnAnyPort();
    driver = await startDriver();
    profile = tempFolder();
  });

  after(async () => {
    await driver?.stop();
    await profile?.dispose();
    await server?.stop();
  });

  test("the page uses the server, printer and hours named only in the settings file and its drop-in", { timeout: 60000 }, async () => {
    assert.notEqual(server.api, "http://127.0.0.1:8787/api");
    const settings = join(profile.path, "totem.conf");
    writeFileSync(settings, `# written by the test\n[totem]\nserver_url = ${server.api}/\nprinter = Outra\n`);
    // Hours around now, so that the kiosk is open while the test runs.
    const hour = new Date().getHours();
    const clock = (h) => `${String((h + 24) % 24).padStart(2, "0")}:00`;
    mkdirSync(`${settings}.d`);
    writeFileSync(join(`${settings}.d`, "50-site.conf"), `[totem]\nprinter = "Recepcao"\nscreen_hours = ${clock(hour - 1)}-${clock(hour + 2)}\n`);

    const session = await startHost(driver, { dataDir: join(profile.path, "web"), args: ["--config", settings] });
    try {
      assert.deepEqual(await session.execute("return window.__TURNORA_SETTINGS__;"), {
        serverUrl: server.api,
        printer: "Recepcao",
        screenHours: { opens: ((hour + 23) % 24) * 60, closes: ((hour + 2) % 24) * 60 },
      });
      // Chosen before the page asked anyone: no printer selection on the first start.
      assert.equal(await storedSetting(session, "selected_printer"), "Recepcao");

      assert.deepEqual(await invoke(session, "save_totem_token", { token: TOKEN }), { ok: null });
      await session.execute("location.reload();");
      await waitForPage(session);
      await waitUntil(() => server.log().includes("GET /api/totem/{token} 200"), {
        what: "the page to load its unit from the server in the settings file",
      });
      await shown(session, ".attract-body");
      await gone(session, ".printer-modal-overlay");
    } finally {
      await session.delete();
    }
    // The host's lines reach the driver's output; the token is in none of them.
    assert.match(driver.output(), /\[host\] turnora-totem .* starting; central server: http:\/\/127\.0\.0\.1:\d+\/api/);
    assert.equal(driver.output().includes(TOKEN), false, "the token reached the host's log");
  });
});
