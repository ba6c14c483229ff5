// turnora-ctl ticket: the bytes `print_ticket` would send for a payload, or a
// picture of the printed ticket, without printing.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bridge/argument_decoding.h"
#include "common/app_handle.h"
#include "common/json.h"
#include "common/log.h"
#include "escpos/code_pages.h"
#include "installed_settings.h"
#include "output_file.h"
#include "preview/escpos_layout.h"
#include "preview/ticket_png.h"
#include "printing/logo_lookup.h"
#include "printing/printing_service.h"
#include "subcommands.h"

namespace turnora::ctl {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The longest ticket file drawn. A ticket the kiosk prints is a few KiB; the
// most a preview can draw (a full-width picture as tall as a picture can be)
// is 2.3 MiB. Longer files are refused before they are read.
constexpr std::uintmax_t kMaxPreviewedBytes = std::uintmax_t{8} * 1024 * 1024;
// The largest value of the type, so the comparisons in read_file never refuse a file on its
// length.
constexpr std::uintmax_t kUnlimitedBytes = std::numeric_limits<std::uintmax_t>::max();

constexpr const char* kUsage =
    "usage: turnora-ctl ticket [--code-page PAGE] PAYLOAD.json -o OUT\n"
    "  PAYLOAD.json  what the page passes to print_ticket as `payload` (object or array)\n"
    "  TICKET.bin    in place of PAYLOAD.json: a ticket's bytes as the printer got them\n"
    "  -o OUT.png    a picture of the printed ticket\n"
    "  -o OUT.txt    the printed ticket's lines as text\n"
    "  -o OUT        any other name: exactly the bytes print_ticket sends; - for standard output\n"
    "  --code-page PAGE  the ticket in code page PAGE (ascii, pc850, pc860 or\n"
    "                wpc1252, or with the printer's ESC t number: pc860:19) in\n"
    "                place of the settings file's ticket_code_page; for\n"
    "                TICKET.bin, the code page its ESC t number selects\n";

// The usage, with the payload's fields as the bridge reads them.
std::string usage() {
    // The field list is built from the same table the model declares, so a field added there shows
    // up here without a change to this text.
    std::string text = kUsage;
    text += "  PAYLOAD.json fields, in the order of the array form:\n";
    std::string line = "   ";
    for (const model::PayloadField& field : model::kPayloadFields) {
        std::string item =
            " " + std::string(field.name) + " (" + std::string(model::kind_words(field)) + ")";
        // Each field but the last gets a comma. The last is told by its name, which relies on the
        // names in the table being different.
        if (field.name != model::kPayloadFields.back().name) {
            item += ",";
        }
        // The line is ended before it would pass 80 characters. It starts with three spaces and
        // each item brings one of its own, so the fields stand four columns in.
        if (line.size() + item.size() > 80) {
            text += line + "\n";
            line = "   ";
        }
        line += item;
    }
    return text + line + "\n" +
           "  Exit status: 0 written, 1 a file not read or written or the payload refused,\n"
           "  2 wrong usage.\n";
}

void say(const std::string& text) {
    const std::string line = "turnora-ctl ticket: " + text + "\n";
    // Written by length, so a zero byte in the text does not cut the message short.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Only the text is folded to lowercase, so the suffix must be given in lowercase. "T.PNG" matches
// ".png": the tail is ".PNG", and its letters become "png" one by one. Folding by hand covers A to
// Z alone and does not depend on the locale.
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

// An empty input or output means not given yet. The code page is optional instead, so an empty
// PAGE still counts as given and goes to the code table reader.
struct Arguments {
    std::string input;
    std::string output;
    std::optional<std::string> code_page;
};

// Accepts the words in any order. A second -o or --code-page fails its own branch, and the input
// branch refuses it for its leading '-', so it ends as wrong usage; so does a second input.
std::optional<Arguments> parse_arguments(std::span<const std::string_view> args) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && parsed.output.empty()) {
            // The word after -o is taken as it stands, which lets "-" through as standard output
            // although the input may not start with '-'.
            parsed.output = args[++i];
        } else if (args[i] == "--code-page" && i + 1 < args.size() && !parsed.code_page) {
            parsed.code_page = std::string(args[++i]);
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

// The file's bytes; at most `limit` of them, refusing a longer file.
std::optional<Bytes> read_file(const std::string& path, std::uintmax_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        say("cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    const auto too_long = [&] {
        say(path + " is longer than " + std::to_string(limit) +
            " bytes, more than any ticket a preview can draw");
        return std::nullopt;
    };
    Bytes bytes;
    std::error_code size_error;
    // The error_code form reports a file without a known size, such as a pipe, instead of
    // throwing. The early check and the reservation are then skipped and the loop alone keeps the
    // limit.
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error) {
        if (size > limit) {
            return too_long();
        }
        bytes.reserve(static_cast<std::size_t>(size));
    }
    // Read in pieces: a file whose size is not known (a pipe) is held to the limit too.
    std::array<char, 64 * 1024> chunk{};
    // The last read usually comes up short and sets the end and fail flags, yet gcount still tells
    // how much arrived. A file of 100 KiB gives 65536 bytes, then 36864, which are appended before
    // the loop ends.
    while (in) {
        in.read(chunk.data(), chunk.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        // Checked before the piece is added, so the result never passes the limit, even if the
        // file grew after its size was taken.
        if (bytes.size() + got > limit) {
            return too_long();
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // Only bad() means a read error here; the fail flag is also set at a normal end of file.
    if (in.bad()) {
        say("cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return bytes;
}

// The payload decoded by the bridge itself, so the rules and failure texts are
// those of `print_ticket`; the command's work is composing, not printing.
std::optional<Bytes> compose(const Bytes& payload_file, const std::string& path,
                             const std::optional<escpos::CodeTable>& code_table) {
    Json payload;
    try {
        payload = Json::parse(payload_file.begin(), payload_file.end());
    } catch (const Json::exception& error) {
        say(path + " is not JSON: " + error.what());
        return std::nullopt;
    }
    Json args = Json::object();
    // decode_argument looks the payload up by name among the command's arguments, so the file's
    // content is wrapped as the page's call would carry it.
    args["payload"] = std::move(payload);
    const auto decoded = bridge::decode_argument<model::PrintTicketPayload>(
        "print_ticket", args, "payload", bridge::decode_print_ticket_payload);
    if (!decoded) {
        // The bridge's text is printed as it is, without this command's prefix, so it reads the
        // same as for `print_ticket`.
        const std::string line = decoded.error() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return std::nullopt;
    }
    const LogSink log = stderr_log();
    log("[print_ticket] payload: " + model::describe(decoded.value()));
    return printing::build_ticket_bytes(
        decoded.value(), printing::logo_candidates(AppHandle::discover()), log, code_table);
}

// What the paper shows: a picture, or its lines as text.
std::optional<Bytes> preview(const Bytes& ticket,
                             const std::optional<escpos::CodeTable>& code_table, bool as_text) {
    const preview::TicketLayout layout = preview::interpret_escpos(ticket, code_table);
    // Notes are remarks, not failures: each is printed with its byte offset and the preview goes
    // on.
    for (const preview::Note& note : layout.notes) {
        say("preview: at byte " + std::to_string(note.offset) + ": " + note.text);
    }
    if (as_text) {
        // For text, an interpretation that stopped early is reported, and the lines of the layout
        // are still returned. For a picture, it is the drawing step whose error decides.
        if (layout.stopped) {
            say("preview: " + *layout.stopped);
        }
        const std::string text = preview::layout_text(layout);
        return Bytes(text.begin(), text.end());
    }
    auto png = preview::render_ticket_png(layout);
    if (!png.is_ok()) {
        say("cannot draw the ticket: " + png.error());
        return std::nullopt;
    }
    return std::move(png).value();
}

}  // namespace

// The work runs in a fixed order: words, code table, input file, ticket bytes, preview if the
// output name asks for one, output file. Each step returns at its first failure, so the output is
// written only once the whole result is in memory.
int run_ticket(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(usage().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const std::optional<Arguments> parsed = parse_arguments(args);
    if (!parsed) {
        std::fputs(usage().c_str(), stderr);
        return 2;
    }
    std::optional<escpos::CodeTable> code_table;
    if (parsed->code_page) {
        // Read before the files are touched, so a wrong PAGE gives status 2 and leaves the output
        // as it was.
        auto chosen = escpos::read_code_table(*parsed->code_page);
        if (!chosen) {
            say("--code-page: " + chosen.error());
            std::fputs(usage().c_str(), stderr);
            return 2;
        }
        code_table = chosen.value();
    } else {
        // The settings are read only when the option is absent; the option replaces the setting
        // and is not combined with it.
        code_table = installed_service_options().ticket_code_page;
    }
    // The names alone choose the path. order.json to out.png composes and then draws; order.json
    // to out.prn only composes; old.bin to out.txt only interprets. A .bin input with any other
    // output name is passed on unchanged, and "-" gets the raw bytes because it has neither
    // ending.
    const bool from_bytes = ends_with_lowercase(parsed->input, ".bin");
    const bool to_picture = ends_with_lowercase(parsed->output, ".png");
    const bool to_text = ends_with_lowercase(parsed->output, ".txt");
    const std::optional<Bytes> input =
        read_file(parsed->input,
                  from_bytes && (to_picture || to_text) ? kMaxPreviewedBytes : kUnlimitedBytes);
    if (!input) {
        return 1;
    }
    // Bytes from a .bin file are already a ticket. The code table is used here for composing, and
    // again below to read the result back with the same table.
    std::optional<Bytes> ticket = from_bytes ? input : compose(*input, parsed->input, code_table);
    if (!ticket) {
        return 1;
    }
    if (to_picture || to_text) {
        // From here on, ticket holds the PNG or the text in place of the printer bytes, so one
        // write serves every kind of output.
        ticket = preview(*ticket, code_table, to_text);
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
