// `turnora-ctl invoke COMMAND [ARGS_JSON | -]`: runs one native command through
// the same decoding and handlers as the page, and prints its outcome as one
// line of JSON on standard output.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "bridge/commands.h"
#include "common/app_handle.h"
#include "common/json.h"
#include "common/system_log.h"
#include "installed_settings.h"
#include "lib/native_services.h"
#include "subcommands.h"

namespace turnora::ctl {
namespace {

// Arguments are a few fields; a bound so that a wrong pipe cannot fill memory.
constexpr std::size_t kMostArgsBytes = std::size_t{1024} * 1024;

constexpr const char* kInvokeUsageHead =
    "usage: turnora-ctl invoke COMMAND [ARGS_JSON | -]\n"
    "  Runs COMMAND with ARGS_JSON, a JSON object of named arguments (default {});\n"
    "  \"-\" reads ARGS_JSON from standard input, so that a secret such as the access\n"
    "  token never shows in the process list. speak waits until the text has been\n"
    "  read aloud.\n";
constexpr const char* kInvokeUsageTail =
    "  Prints {\"ok\": VALUE} or {\"error\": \"TEXT\"} on one line of standard output.\n"
    "  Exit status: 0 success, 1 the command failed, 2 wrong usage or ARGS_JSON not a\n"
    "  JSON object.\n"
    "  Example: printf '%s' '{\"token\": \"...\"}' | turnora-ctl invoke save_totem_token -\n";

// The usage, with every command the page can call, as the command table has them.
std::string invoke_usage() {
    std::string text = std::string(kInvokeUsageHead) + "  COMMAND is one of:\n";
    std::string line = "   ";
    const auto all = bridge::commands();
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string item = " " + std::string(all[i].name) + (i + 1 < all.size() ? "," : "");
        if (line.size() + item.size() > 80) {
            text += line + "\n";
            line = "   ";
        }
        line += item;
    }
    return text + line + "\n" + kInvokeUsageTail;
}

void print_line(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int fail(const std::string& text, int status) {
    print_line("{\"error\": " + to_json_text(Json(text)) + "}");
    return status;
}

int usage_error(const std::string& text) {
    std::fputs(invoke_usage().c_str(), stderr);
    return fail(text, 2);
}

// Reads standard input whole, up to the bound; nothing when it is larger.
std::optional<std::string> read_standard_input() {
    std::string text;
    char buffer[4096];
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(std::cin.gcount()));
        if (text.size() > kMostArgsBytes) {
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace

int run_invoke(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(invoke_usage().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.empty() || args.size() > 2) {
        return usage_error("expected COMMAND and at most one ARGS_JSON");
    }
    Json call_args = Json::object();
    if (args.size() == 2) {
        std::string text(args[1]);
        if (args[1] == "-") {
            auto input = read_standard_input();
            if (!input) {
                return usage_error("ARGS_JSON on standard input is larger than 1 MiB");
            }
            text = std::move(*input);
        }
        // The parser's own message quotes the text it read, which may be a
        // secret: say only where the text went wrong.
        try {
            call_args = Json::parse(text);
        } catch (const Json::parse_error& e) {
            return usage_error("ARGS_JSON is not valid JSON (at byte " + std::to_string(e.byte) +
                               ")");
        } catch (const Json::exception&) {
            return usage_error("ARGS_JSON is not valid JSON");
        }
        if (!call_args.is_object()) {
            return usage_error(
                "ARGS_JSON must be a JSON object, such as {\"token\": \"...\"}, "
                "not " +
                std::string(call_args.type_name()));
        }
    }
    NativeServiceOptions options = installed_service_options();
    options.speech_finishes_before_exit = true;
    NativeServices native(system_log("turnora-ctl"), AppHandle::discover(), options,
                          std::make_shared<model::NoHealthRecord>());
    const auto outcome = bridge::dispatch(args[0], call_args, native.services());
    if (!outcome) {
        return fail(outcome.error(), 1);
    }
    print_line("{\"ok\": " + to_json_text(outcome.value()) + "}");
    return 0;
}

}  // namespace turnora::ctl
