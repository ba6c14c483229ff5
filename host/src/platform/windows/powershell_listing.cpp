/*
 * Asks PowerShell for the printers and turns its answer into a list. One step runs the command and
 * records the outcome without judging it; a second takes that record, repairs its UTF-8, settles
 * failures and empty output, brings the text into array form and parses it. The trimming helpers
 * decode code points by hand and depend on the repair having been done first.
 */
#include "platform/windows/powershell_listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "common/json.h"
#include "common/utf8.h"

namespace turnora::platform {

namespace {

using Printers = std::vector<model::PrinterInfo>;

// Followed by the JSON reader's description of the problem.
std::string parse_failure(const std::string& reason) {
    return "Erro ao parsear JSON do PowerShell: " + reason;
}

// The code points with the Unicode White_Space property.
bool is_unicode_space(char32_t c) {
    constexpr std::array<char32_t, 9> singles{0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                              0x2029, 0x202F, 0x205F, 0x3000};
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A)) {
        return true;
    }
    return std::find(singles.begin(), singles.end(), c) != singles.end();
}

// Looks at the lead byte alone, highest range first, so it holds only for the start of a sequence
// in valid UTF-8.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return 2;
}

char32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Indexed by sequence length; each mask keeps the payload bits of the lead. E3 80 80 starts as
    // 3, and two shifts by six make it 0x3000, the ideographic space.
    constexpr std::array<unsigned char, 5> lead_mask{0, 0x7F, 0x1F, 0x0F, 0x07};
    auto c = static_cast<char32_t>(lead & lead_mask[length]);
    for (std::size_t k = 1; k < length; ++k) {
        c = (c << 6) | static_cast<char32_t>(static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    return c;
}

// A null or any other non-boolean value counts as absent, so the caller can fall back.
std::optional<bool> boolean_member(const Json& element, const char* key) {
    const auto found = element.find(key);
    if (found == element.end() || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

// The reader's description without its "[json.exception...] " prefix.
std::string reader_description(const Json::exception& error) {
    const std::string_view what = error.what();
    const std::size_t prefix_end = what.find("] ");
    return std::string(prefix_end == std::string_view::npos ? what : what.substr(prefix_end + 2));
}

}  // namespace

ListingRun run_powershell_listing(ProcessRunner& runner, std::chrono::milliseconds bound) {
    // The script travels as a single argument. -NoProfile keeps profile scripts from running and
    // adding their own text to the JSON.
    const Command listing{
        "powershell",
        {"-NoProfile", "-Command", "Get-Printer | Select-Object Name, Default | ConvertTo-Json"}};
    const Result<ProcessOutcome> outcome = runner.run(listing, bound);
    ListingRun run;
    if (!outcome) {
        run.start_error = outcome.error();
        return run;
    }
    run.started = true;
    run.exit_status = outcome.value().exit_status;
    run.output = outcome.value().output;
    run.error = outcome.value().error;
    if (outcome.value().timed_out) {
        // A killed run must not look successful: the forced non-zero status and the non-empty
        // timeout text together make the reader report a failure instead of parsing partial
        // output.
        run.exit_status = run.exit_status == 0 ? 1 : run.exit_status;
        run.error = timeout_text(bound);
    }
    return run;
}

std::string trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(text[begin]));
        // The length test comes first, so decoding never reads past the end.
        if (begin + length > text.size() || !is_unicode_space(decode_at(text, begin, length))) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Walks back over continuation bytes (10xxxxxx) to the lead, so that the last code point
        // is decoded whole.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (!is_unicode_space(decode_at(text, start, end - start))) {
            break;
        }
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string normalise_listing(std::string_view output) {
    std::string trimmed = trim_unicode_space(output);
    // ConvertTo-Json writes a lone printer as a bare object, so {"Name":"A"} becomes
    // [{"Name":"A"}] and the reader has one shape to handle.
    if (trimmed.starts_with('{')) {
        return "[" + trimmed + "]";
    }
    return trimmed;
}

Result<Printers> read_powershell_listing(const ListingRun& run, const LogSink& log) {
    if (!run.started) {
        return Result<Printers>::fail("Erro ao executar PowerShell: " + run.start_error);
    }
    // Done before anything else because trimming needs valid UTF-8 and the JSON parser rejects
    // invalid sequences.
    const std::string output = utf8::make_valid(run.output);
    const std::string error = utf8::make_valid(run.error);
    // Both conditions are needed: a non-zero status without error text is not taken as a failure,
    // and the output is still read.
    if (run.exit_status != 0 && !error.empty()) {
        log.error("[Windows] Erro do PowerShell: " + error);
        return Result<Printers>::fail("PowerShell error: " + error);
    }
    if (output.empty()) {
        log("[Windows] Nenhuma impressora encontrada");
        return Result<Printers>::ok({});
    }
    const std::string normalised = normalise_listing(output);
    log("[Windows] JSON normalizado: " + normalised);

    Json listing;
    try {
        listing = Json::parse(normalised);
    } catch (const Json::exception& e) {
        return Result<Printers>::fail(parse_failure(reader_description(e)));
    }
    // A bare value such as null or a number is valid JSON and passes the parser, so the shape is
    // checked separately. The position in the message is fixed text.
    if (!listing.is_array()) {
        return Result<Printers>::fail(parse_failure(std::string("invalid type: ") +
                                                    listing.type_name() +
                                                    ", expected an array at line 1, column 1"));
    }

    Printers printers;
    for (const Json& element : listing) {
        if (!element.is_object()) {
            continue;
        }
        // Type checks before each access keep get() from throwing out here, beyond the try block;
        // an unusable element is dropped without failing the whole listing.
        const auto name = element.find("Name");
        if (name == element.end() || !name->is_string()) {
            continue;
        }
        // A boolean "Default" wins, then a boolean "default", then false:
        // {"Default":null,"default":true} gives true.
        const bool is_default = boolean_member(element, "Default")
                                    .value_or(boolean_member(element, "default").value_or(false));
        model::PrinterInfo printer{name->get<std::string>(), is_default};
        log("[Windows] Impressora encontrada: " + printer.name +
            " (default: " + (is_default ? "true" : "false") + ")");
        printers.push_back(std::move(printer));
    }
    log("[Windows] Total de impressoras: " + std::to_string(printers.size()));
    return Result<Printers>::ok(std::move(printers));
}

}  // namespace turnora::platform
