/*
 * Decodes, encodes, counts and repairs UTF-8. Decoding finds the rule for the lead byte, checks
 * each continuation byte against it and reports how many bytes were used. Counting and repairing
 * both advance by that length, so they split ill-formed input in the same way, and their loops end
 * because it is at least 1.
 */
#include "common/utf8.h"

#include <cstdint>

namespace turnora::utf8 {

namespace {

struct LeadRule {
    std::size_t length;      // whole sequence, lead byte included
    std::uint8_t second_lo;  // allowed range of the first continuation byte
    std::uint8_t second_hi;
    char32_t lead_bits;
};

// Well-formed sequences by the lead byte (Unicode Table 3-7); `length` 0 marks
// a byte that cannot start a sequence.
LeadRule rule_for(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF, lead & 0x1Fu};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF, lead & 0x0Fu};
    }
    // Must be tested before the E1 to EF range, which contains ED. The limit 9F keeps out the
    // surrogates, which would start at ED A0.
    if (lead == 0xED) {
        return {3, 0x80, 0x9F, lead & 0x0Fu};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF, lead & 0x0Fu};
    }
    // A second byte below 90 would encode a value under U+10000, which has a shorter form.
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF, lead & 0x07u};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF, lead & 0x07u};
    }
    // The limit 8F stops at U+10FFFF, the last code point.
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F, lead & 0x07u};
    }
    return {0, 0, 0, 0};
}

}  // namespace

// Splits the value into six-bit groups from the low end: U+20AC becomes E2 82 AC. Surrogates are
// not checked for, so the caller must pass a scalar value.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t count(std::string_view text) {
    std::size_t characters = 0;
    for_each_code_point(text, [&characters](char32_t /*cp*/) { ++characters; });
    return characters;
}

Decoded decode_one(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    const LeadRule rule = rule_for(lead);
    if (rule.length == 0) {
        return {kReplacement, 1, false};
    }
    char32_t cp = rule.lead_bits;
    for (std::size_t i = 1; i < rule.length; ++i) {
        if (i >= text.size()) {
            return {kReplacement, i, false};
        }
        const auto byte = static_cast<std::uint8_t>(text[i]);
        const std::uint8_t lo = i == 1 ? rule.second_lo : 0x80;
        const std::uint8_t hi = i == 1 ? rule.second_hi : 0xBF;
        if (byte < lo || byte > hi) {
            // The byte that does not fit is left for the next call: E2 82 41 gives U+FFFD with
            // length 2, and 41 is then read as "A".
            return {kReplacement, i, false};
        }
        cp = (cp << 6) | (byte & 0x3Fu);
    }
    return {cp, rule.length, true};
}

std::string make_valid(std::string_view text) {
    std::string out;
    // Only a first guess: one stray FF byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    while (!text.empty()) {
        const Decoded d = decode_one(text);
        if (!d.well_formed) {
            append(out, kReplacement);
        } else {
            out.append(text.substr(0, d.length));
        }
        text.remove_prefix(d.length);
    }
    return out;
}

}  // namespace turnora::utf8
