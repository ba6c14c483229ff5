/*
 * Turns arbitrary bytes into text that fits on one log line, and shortens long texts for logging.
 * Both escaping functions run the same loop, which walks the input one UTF-8 character at a time
 * through utf8::decode_one; they differ only in how they treat quotes and backslashes. Cutting a
 * text and noting the cut are separate calls that test the same limit, so they agree on whether
 * anything was left out.
 */
#include "common/quoted_text.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8.h"

namespace turnora {
namespace {

void append_hex_escape(std::string& out, const char* prefix, std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%x}", prefix, value);
    out += buffer;
}

std::string escaped(std::string_view text, bool quoted) {
    std::string out;
    out.reserve(text.size() + 2);
    if (quoted) {
        out.push_back('"');
    }
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            switch (byte) {
                case '"':
                    out += quoted ? "\\\"" : "\"";
                    break;
                case '\\':
                    out += quoted ? "\\\\" : "\\";
                    break;
                case '\0':
                    out += "\\0";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    if (byte < 0x20 || byte == 0x7F) {
                        append_hex_escape(out, "\\u{", byte);
                    } else {
                        out.push_back(static_cast<char>(byte));
                    }
            }
            ++at;
            continue;
        }
        const utf8::Decoded decoded = utf8::decode_one(text.substr(at));
        if (!decoded.well_formed) {
            // Only one byte is escaped and skipped, even where decode_one reports a longer
            // ill-formed prefix. A text ending in E2 82 therefore becomes \x{e2}\x{82}.
            append_hex_escape(out, "\\x{", byte);
            ++at;
            continue;
        }
        const std::size_t length = decoded.length;
        // C1 controls (U+0080..U+009F) are the only two-byte controls.
        if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            append_hex_escape(out, "\\u{", static_cast<unsigned char>(text[at + 1]));
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    if (quoted) {
        out.push_back('"');
    }
    return out;
}

}  // namespace

std::string quote_text(std::string_view text) {
    return escaped(text, true);
}

std::string unquoted_text(std::string_view text) {
    return escaped(text, false);
}

std::string_view logged_part(std::string_view text) {
    if (text.size() <= kMostLoggedBytes) {
        return text;
    }
    std::size_t end = kMostLoggedBytes;
    // Back to the first byte of the character the limit falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
        // With a two-byte character at bytes 255 and 256, text[256] is a continuation byte, so the
        // cut moves to 255.
        --end;
    }
    return text.substr(0, end);
}

std::string truncation_note(std::string_view text) {
    if (text.size() <= kMostLoggedBytes) {
        return {};
    }
    return "…(truncated, " + std::to_string(text.size()) + " bytes)";
}

}  // namespace turnora
