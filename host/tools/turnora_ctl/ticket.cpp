// turnora-ctl ticket: the bytes `print_ticket` would send for a payload, or a
// picture of the printed ticket, without printing.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "common/app_handle.h"
#include "common/json.h"
#include "common/log.h"
#include "output_file.h"
#include "preview/escpos_layout.h"
#include "preview/ticket_png.h"
#include "printing/logo_lookup.h"
#include "printing/printing_service.h"
#include "subcommands.h"

namespace turnora::ctl {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kUsage =
    "usage: turnora-ctl ticket PAYLOAD.json -o OUT\n"
    "  PAYLOAD.json  what the page passes to print_ticket as `payload` (object or array)\n"
    "  TICKET.bin    in place of PAYLOAD.json: a ticket's bytes as the printer got them\n"
    "  -o OUT.png    a picture of the printed ticket\n"
    "  -o OUT        any other name: exactly the bytes print_ticket sends; - for standard output\n";

// The usage, with the payload's fields as the bridge reads them.
std::string usage() {
    std::string text = kUsage;
    text += "  PAYLOAD.json fields, in the order of the array form:\n";
    std::string line = "   ";
    for (const bridge::PayloadField& field : bridge::kPayloadFields) {
        std::string item =
            " " + std::string(field.name) + " (" + std::string(bridge::kind_words(field)) + ")";
        if (field.name != bridge::kPayloadFields.back().name) {
            item += ",";
        }
        if (line.size() + item.size() > 80) {
            text += line + "\n";
            line = "   ";
        }
        line += item;
    }
    return text + line + "\n";
}

void say(const std::string& text) {
    const std::string line = "turnora-ctl ticket: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool ends_with_lowercase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c =
            tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

struct Arguments {
    std::string input;
    std::string output;
};

std::optional<Arguments> parse_arguments(std::span<const std::string_view> args) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && parsed.output.empty()) {
            parsed.output = args[++i];
        } else if (parsed.input.empty() && !args[i].empty() && args[i].front() != '-') {
            parsed.input = args[i];
        } else {
            return std::nullopt;
        }
    }
    if (parsed.input.empty() || parsed.output.empty()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<Bytes> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        say("cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        say("cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return bytes;
}

// The payload decoded by the bridge itself, so the rules and failure texts are
// those of `print_ticket`; the command's work is composing, not printing.
std::optional<Bytes> compose(const Bytes& payload_file, const std::string& path) {
    Json payload;
    try {
        payload = Json::parse(payload_file.begin(), payload_file.end());
    } catch (const Json::exception& error) {
        say(path + " is not JSON: " + error.what());
        return std::nullopt;
    }
    const LogSink log = stderr_log();
    std::optional<Bytes> bytes;
    bridge::CommandHandlers handlers;
    handlers.print_ticket = [&](const bridge::PrintTicketPayload& decoded) {
        log("[print_ticket] payload: " + bridge::describe(decoded));
        bytes = printing::build_ticket_bytes(decoded,
                                             printing::logo_candidates(AppHandle::discover()), log);
        return ok_status();
    };
    Json args = Json::object();
    args["payload"] = std::move(payload);
    const Result<Json> outcome = bridge::dispatch("print_ticket", args, handlers);
    if (!outcome.is_ok()) {
        const std::string line = outcome.error() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return std::nullopt;
    }
    return bytes;
}

std::optional<Bytes> preview(const Bytes& ticket) {
    const preview::TicketLayout layout = preview::interpret_escpos(ticket);
    for (const preview::Note& note : layout.notes) {
        say("preview: at byte " + std::to_string(note.offset) + ": " + note.text);
    }
    auto png = preview::render_ticket_png(layout);
    if (!png.is_ok()) {
        say("cannot draw the ticket: " + png.error());
        return std::nullopt;
    }
    return std::move(png).value();
}

}  // namespace

int run_ticket(std::span<const std::string_view> args) {
    const std::optional<Arguments> parsed = parse_arguments(args);
    if (!parsed) {
        std::fputs(usage().c_str(), stderr);
        return 2;
    }
    const std::optional<Bytes> input = read_file(parsed->input);
    if (!input) {
        return 1;
    }
    std::optional<Bytes> ticket =
        ends_with_lowercase(parsed->input, ".bin") ? input : compose(*input, parsed->input);
    if (!ticket) {
        return 1;
    }
    if (ends_with_lowercase(parsed->output, ".png")) {
        ticket = preview(*ticket);
        if (!ticket) {
            return 1;
        }
    }
    const Status written = write_output_file(parsed->output, *ticket);
    if (!written) {
        say(written.error());
        return 1;
    }
    return 0;
}

}  // namespace turnora::ctl
