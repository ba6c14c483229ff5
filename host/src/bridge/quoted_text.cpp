/*
 * Makes any byte string readable inside one log line or failure text. quote_text walks the input
 * once: ASCII bytes are copied or escaped one at a time, and for other bytes utf8_sequence_length
 * decides whether a whole character can be copied or a single byte must be shown in hex.
 */
#include "bridge/quoted_text.h"

#include <cstdint>
#include <cstdio>

namespace turnora::bridge {
namespace {

// Length of the UTF-8 sequence starting at `at`, or 0 when it is not valid.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // Bounds for the second byte only; some lead bytes narrow them below, while later bytes use
    // the full 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte under 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate, as ED A0 80 does for U+D800.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte under 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
    // the text.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (byte < lo || byte > hi) {
            return 0;
        }
    }
    return length;
}

// The prefix brings the opening brace and the format adds the closing one. Callers pass single
// byte values, so the longest result, such as \x{ff}, fits the buffer easily.
void append_hex_escape(std::string& out, const char* prefix, std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%x}", prefix, value);
    out += buffer;
}

}  // namespace

std::string quote_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            switch (byte) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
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
        const std::size_t length = utf8_sequence_length(text, at);
        if (length == 0) {
            append_hex_escape(out, "\\x{", byte);
            // Skips just the bad byte, so a valid character right after it is still recognised.
            ++at;
            continue;
        }
        // C1 controls (U+0080..U+009F) are the only two-byte controls.
        if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            append_hex_escape(out, "\\u{", static_cast<unsigned char>(text[at + 1]));
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    out.push_back('"');
    return out;
}

}  // namespace turnora::bridge
