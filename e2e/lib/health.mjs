// The kiosk's health as support staff see it: `turnora-ctl status --json`
// over the state folder the host writes its record to.
import { execFile } from "node:child_process";

import { turnoraCtl } from "./printer.mjs";
import { waitUntil } from "./wait.mjs";

/** Runs `turnora-ctl status --json` on `stateHome`; gives { code, status }. */
export function kioskStatus(stateHome) {
  return new Promise((resolveStatus, reject) => {
    execFile(
      turnoraCtl(),
      ["status", "--json"],
      { env: { ...process.env, XDG_STATE_HOME: stateHome } },
      (error, stdout) => {
        const code = error ? error.code : 0;
        if (typeof code !== "number") return reject(error);
        try {
          resolveStatus({ code, status: JSON.parse(stdout) });
        } catch (parseError) {
          reject(new Error(`turnora-ctl status gave no JSON (${parseError.message}): ${stdout}`));
        }
      },
    );
  });
}

/**
 * Waits until `turnora-ctl status` exits with `code` and `check(status)`
 * holds (the host writes its record at most once a second).
 */
export function statusBecomes(stateHome, code, check = () => true) {
  return waitUntil(
    async () => {
      const seen = await kioskStatus(stateHome);
      return seen.code === code && check(seen.status) ? seen.status : null;
    },
    { what: `turnora-ctl status to exit ${code}`, timeoutMs: 15000, intervalMs: 200 },
  );
}
