// turnora-ctl: the command-line companion for installers and support staff.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_config.h"
#include "subcommands.h"

namespace {

// Goes to standard output when asked for with --help, and to standard error with status 2 when the
// command is absent or unknown, so a script reading the output never takes the usage for an
// answer.
constexpr const char* kUsage =
    "usage: turnora-ctl invoke COMMAND [ARGS_JSON | -]\n"
    "       turnora-ctl ticket [--code-page PAGE] PAYLOAD.json|TICKET.bin\n"
    "                          -o OUT.bin|OUT.png|OUT.txt\n"
    "       turnora-ctl test-page [PRINTER]\n"
    "       turnora-ctl status [--json | --prometheus] [-o FILE] [--state-dir DIR]\n"
    "       turnora-ctl printer-status [NAME]\n"
    "       turnora-ctl check-config [FILE]\n"
    "       turnora-ctl config-value KEY [FILE]\n"
    "       turnora-ctl --help | --version\n"
    "  invoke          runs one of the kiosk's native commands, as the page does\n"
    "                  (ARGS_JSON \"-\": read from standard input, for a token kept\n"
    "                  off the command line)\n"
    "  ticket          the bytes print_ticket would send, or a picture of the\n"
    "                  printed ticket, or its lines as text\n"
    "  test-page       a page that shows which code page a printer has under\n"
    "                  which ESC t number\n"
    "  status          the running kiosk's health, for people or for monitoring\n"
    "  printer-status  whether a printer can print a ticket now\n"
    "  check-config    the settings file and its drop-ins checked, each problem\n"
    "                  as FILE:LINE: text\n"
    "  config-value    the value the kiosk takes for one setting\n"
    "  turnora-ctl COMMAND --help tells more. Exit status: 0 success, 1 failure,\n"
    "  2 wrong usage, 3 (status) the kiosk is not running.\n";

}  // namespace

int main(int argc, char** argv) {
    // The views point into argv, which lasts as long as the process, so the subcommands may keep
    // them without copying.
    std::vector<std::string_view> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view sub = words.front();
    // words has at least one entry here. For `turnora-ctl status --json` it has two and rest is
    // the single word "--json"; for `turnora-ctl status` rest starts one past the end with length
    // 0, a valid empty span.
    const std::span<const std::string_view> rest(words.data() + 1, words.size() - 1);
    if (sub == "--help" || sub == "-h") {
        std::fputs(kUsage, stdout);
        // fputs may only fill the buffer, so a failed write, such as to a full disk, can first
        // show at the flush; it then becomes status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (sub == "--version") {
        const std::string line = "turnora-ctl " + std::string(turnora::kAppConfig.version) + "\n";
        std::fputs(line.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Names match exactly, case included. Each branch returns the subcommand's result unchanged as
    // the process status, which is how the 3 of `status` reaches the caller. A new subcommand
    // needs a branch here, a declaration in subcommands.h and a line in the usage.
    if (sub == "invoke") {
        return turnora::ctl::run_invoke(rest);
    }
    if (sub == "ticket") {
        return turnora::ctl::run_ticket(rest);
    }
    if (sub == "test-page") {
        return turnora::ctl::run_test_page(rest);
    }
    if (sub == "status") {
        return turnora::ctl::run_status(rest);
    }
    if (sub == "printer-status") {
        return turnora::ctl::run_printer_status(rest);
    }
    if (sub == "check-config") {
        return turnora::ctl::run_check_config(rest);
    }
    if (sub == "config-value") {
        return turnora::ctl::run_config_value(rest);
    }
    std::fputs(("turnora-ctl: unknown command " + std::string(sub) + "\n").c_str(), stderr);
    std::fputs(kUsage, stderr);
    return 2;
}
