// `turnora-ctl printer-status [NAME]`: whether a ticket can be printed on a
// printer now, in words for support staff; the same answer as the page's
// get_printer_status.
#include <cstdio>
#include <optional>
#include <string>

#include "bridge/commands.h"
#include "common/app_handle.h"
#include "common/json.h"
#include "common/log.h"
#include "installed_settings.h"
#include "lib/native_services.h"
#include "model/printer_status.h"
#include "subcommands.h"

namespace turnora::ctl {

namespace {

constexpr const char* kUsage =
    "usage: turnora-ctl printer-status [NAME]\n"
    "  Whether a ticket can be printed on printer NAME (a CUPS queue, /dev/usb/lpN or\n"
    "  tcp://HOST:PORT), or on the default destination without NAME.\n"
    "  Exit status: 0 ready or warning (tickets print), 1 unavailable, 2 wrong usage.\n";

// Any state other than the two named ones reads as unavailable, so an unknown state is not
// reported as able to print.
const char* state_words(const std::string& state) {
    if (state == "ready") {
        return "pronta";
    }
    if (state == "warning") {
        return "atenção";
    }
    return "indisponível";
}

}  // namespace

int run_printer_status(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A word that starts with '-' is refused, so a mistyped option is not looked up as a printer
    // name.
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with('-'))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Json call_args = Json::object();
    if (args.size() == 1) {
        // Without NAME the key is left out altogether, not set to an empty string; the command
        // then answers for the default destination.
        call_args["printer_name"] = std::string(args[0]);
    }
    NativeServices native(stderr_log(), AppHandle::discover(), installed_service_options(),
                          std::make_shared<model::NoHealthRecord>());
    // Goes through the same dispatch as `invoke`, so the argument is decoded by the same rules. A
    // failed command ends with status 1, the same as an unavailable printer, but with its text on
    // standard error.
    const auto outcome = bridge::dispatch("get_printer_status", call_args, native.services());
    if (!outcome) {
        std::fprintf(stderr, "%s\n", outcome.error().c_str());
        return 1;
    }
    const Json& status = outcome.value();
    const std::string name = status.value("name", "");
    // A missing state counts as unavailable, so it leads to status 1.
    const std::string state = status.value("state", "unavailable");
    std::string line =
        (name.empty() ? std::string("(sem impressora padrão)") : name) + ": " + state_words(state);
    // Unlike the fields read with value(), this one has no default: the answer must hold a
    // "reasons" list, which may be empty.
    const Json& reasons = status.at("reasons");
    if (!reasons.empty()) {
        line += " (";
        // Two reasons a and b on a printer p in state warning give "p: atenção (a, b)"; with no
        // reasons the brackets are left out.
        for (std::size_t i = 0; i < reasons.size(); ++i) {
            line += (i == 0 ? "" : ", ") + reasons[i].get<std::string>();
        }
        line += ")";
    }
    std::printf("%s\n%s\n", line.c_str(), status.value("message", "").c_str());
    // A warning counts as success, since tickets still print.
    return state == "unavailable" ? 1 : 0;
}

}  // namespace turnora::ctl
