// What the host places in the page, played by a script in a browser: the
// settings object and a bridge that answers every command the kiosk's page
// uses, keeps nothing and prints nothing. For Chromium runs of the same built
// page (the layout the soak touches, and the page's own heap over many flows).

/**
 * The <script> placed before the page's own scripts: `__TURNORA_SETTINGS__`
 * with the central server's address and the printer, and
 * `__HOST_INTERNALS__` answering as a host with a ready printer would, the
 * printer taking `printMs` for each ticket.
 */
export function standInSnippet({ serverUrl, token, printer = "Recibo", printMs = 0 }) {
  const settings = JSON.stringify({ serverUrl, printer });
  return `<script>
Object.defineProperty(window, "__TURNORA_SETTINGS__", { value: Object.freeze(${settings}) });
(() => {
  const token = ${JSON.stringify(token)};
  const printer = ${JSON.stringify(printer)};
  const answers = {
    get_printers: () => [{ name: printer, is_default: true }],
    get_printer_status: () => ({ name: printer, state: "ready", reasons: [], message: "A impressora está pronta." }),
    print_ticket: () => new Promise((resolve) => setTimeout(() => resolve(null), ${Number(printMs)})),
    get_totem_token: () => token,
    save_totem_token: () => null,
    remove_totem_token: () => null,
    speak: () => null,
    report_health: () => null,
    log: () => null,
  };
  Object.defineProperty(window, "__HOST_INTERNALS__", {
    value: Object.freeze({
      invoke(cmd) {
        const answer = answers[cmd];
        return answer ? Promise.resolve(answer()) : Promise.reject("Command " + cmd + " not found");
      },
    }),
  });
})();
</script>`;
}
