/*
 * Makes well-formed UTF-8 out of arbitrary bytes in one pass from the front. ASCII is copied as it
 * is; for other bytes the lead decides how long the sequence is and which second bytes it allows,
 * and the pass then copies the whole sequence or writes one U+FFFD for the part that fitted.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace turnora::platform {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct LeadByte {
    std::size_t length = 0;         // 0: never starts a well-formed sequence
    std::uint8_t second_lo = 0x80;  // the second byte's range narrows for some leads
    std::uint8_t second_hi = 0xBF;
};

// The narrowed second-byte ranges shut out overlong forms (after E0 and F0), surrogates (after ED)
// and values above U+10FFFF (after F4).
LeadByte classify(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (b == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (b == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (b >= 0xE1 && b <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (b == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (b >= 0xF1 && b <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (b == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {};
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const LeadByte kind = classify(lead);
        if (kind.length == 0) {
            text.append(replacement);
            ++i;
            continue;
        }
        std::size_t valid = 1;  // bytes of the sequence that fit so far
        while (valid < kind.length && i + valid < bytes.size()) {
            const auto b = static_cast<std::uint8_t>(bytes[i + valid]);
            const std::uint8_t lo = valid == 1 ? kind.second_lo : std::uint8_t{0x80};
            const std::uint8_t hi = valid == 1 ? kind.second_hi : std::uint8_t{0xBF};
            if (b < lo || b > hi) {
                break;
            }
            ++valid;
        }
        if (valid == kind.length) {
            text.append(bytes.substr(i, valid));
        } else {
            text.append(replacement);
        }
        // Only the bytes that fitted are skipped, so the byte that broke the sequence is read
        // again as a possible lead: E2 82 41 gives one U+FFFD, then "A".
        i += valid;
    }
    return text;
}

}  // namespace turnora::platform
