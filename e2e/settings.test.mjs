// The installation's settings file in the real host: the page talks to the
// central server that the file names (a devserver on a port the page was not
// built for), chooses the file's printer on its first start, and the host's
// log never holds the access token.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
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

  test("the page uses the server and printer named only in the settings file", { timeout: 60000 }, async () => {
    assert.notEqual(server.api, "http://127.0.0.1:8787/api");
    const settings = join(profile.path, "totem.conf");
    writeFileSync(settings, `# written by the test\n[totem]\nserver_url = ${server.api}/\nprinter = Recepcao\n`);

    const session = await startHost(driver, { dataDir: join(profile.path, "web"), args: ["--config", settings] });
    try {
      assert.deepEqual(await session.execute("return window.__TURNORA_SETTINGS__;"), {
        serverUrl: server.api,
        printer: "Recepcao",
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
