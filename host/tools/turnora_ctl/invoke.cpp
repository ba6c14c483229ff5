// `turnora-ctl invoke COMMAND [ARGS_JSON]`: runs one native command through
// the same decoding and handlers as the page, and prints its outcome as one
// line of JSON on standard output.
#include <cstdio>
#include <string>

#include "bridge/dispatcher.h"
#include "common/app_handle.h"
#include "common/json.h"
#include "common/log.h"
#include "lib/native_commands.h"
#include "subcommands.h"

namespace turnora::ctl {
namespace {

constexpr const char* kInvokeUsage =
    "usage: turnora-ctl invoke COMMAND [ARGS_JSON]\n"
    "  Runs COMMAND (get_printers, print_ticket, get_totem_token, save_totem_token,\n"
    "  remove_totem_token, speak) with ARGS_JSON, a JSON object of named arguments\n"
    "  (default {}). speak waits until the text has been read aloud.\n"
    "  Prints {\"ok\": VALUE} or {\"error\": \"TEXT\"} on one line of standard output.\n"
    "  Exit status: 0 success, 1 the command failed, 2 wrong usage or ARGS_JSON not a\n"
    "  JSON object.\n"
    "  Example: turnora-ctl invoke save_totem_token '{\"token\": \"...\"}'\n";

void print_line(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int fail(const std::string& text, int status) {
    print_line("{\"error\": " + bridge::to_json_text(Json(text)) + "}");
    return status;
}

int usage_error(const std::string& text) {
    std::fputs(kInvokeUsage, stderr);
    return fail(text, 2);
}

}  // namespace

int run_invoke(std::span<const std::string_view> args) {
    if (args.empty() || args.size() > 2) {
        return usage_error("expected COMMAND and at most one ARGS_JSON");
    }
    Json call_args = Json::object();
    if (args.size() == 2) {
        try {
            call_args = Json::parse(args[1]);
        } catch (const Json::exception& e) {
            return usage_error(std::string("ARGS_JSON is not valid JSON: ") + e.what());
        }
        if (!call_args.is_object()) {
            return usage_error(
                "ARGS_JSON must be a JSON object, such as {\"token\": \"...\"}, "
                "not " +
                std::string(call_args.type_name()));
        }
    }
    const auto handlers = make_native_commands(stderr_log(), AppHandle::discover(),
                                               {.speech_finishes_before_exit = true});
    const auto outcome = bridge::dispatch(args[0], call_args, handlers);
    if (!outcome) {
        return fail(outcome.error(), 1);
    }
    print_line("{\"ok\": " + bridge::to_json_text(outcome.value()) + "}");
    return 0;
}

}  // namespace turnora::ctl
