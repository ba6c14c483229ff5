// `turnora-ctl test-page [PRINTER]`: prints the code page test page, so that
// an operator sees which code page the printer has under which ESC t number.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/app_handle.h"
#include "common/log.h"
#include "installed_settings.h"
#include "lib/native_services.h"
#include "subcommands.h"

namespace turnora::ctl {

namespace {

constexpr const char* kUsage =
    "usage: turnora-ctl test-page [PRINTER]\n"
    "  Prints a short page on PRINTER (a CUPS queue, /dev/usb/lpN or\n"
    "  tcp://HOST:PORT), or on the default destination without PRINTER: for each\n"
    "  ESC t number from 0 to 19, the same accented letters in each code page\n"
    "  (pc850, pc860, wpc1252). Where they print right, the printer has that code\n"
    "  page under that number: set it as ticket_code_page = PAGE:NUMBER in the\n"
    "  settings file (pc860:3).\n"
    "  Exit status: 0 sent to the printer, 1 not sent, 2 wrong usage.\n";

}  // namespace

// Checks the words, builds the native services with the installed settings and asks their printing
// service for the test page. Nothing is written to standard output on success; the page itself is
// the result.
int run_test_page(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // An empty word is refused too, so a script's unset variable in quotes gives wrong usage
    // instead of a page on some printer.
    if (args.size() > 1 || (args.size() == 1 && (args[0].empty() || args[0].starts_with('-')))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // No value, as opposed to an empty name, stands for the default destination.
    const std::optional<std::string> printer =
        args.empty() ? std::nullopt : std::optional<std::string>(args[0]);
    NativeServices native(stderr_log(), AppHandle::discover(), installed_service_options(),
                          std::make_shared<model::NoHealthRecord>());
    // This calls the printing service directly, not through the bridge's dispatch as
    // printer-status does, so no JSON arguments are built.
    const Status sent = native.services().printing.print_code_page_test(printer);
    if (!sent) {
        std::fprintf(stderr, "%s\n", sent.error().c_str());
        // The reason goes to standard error and the status tells a script that the page was not
        // sent.
        return 1;
    }
    return 0;
}

}  // namespace turnora::ctl
