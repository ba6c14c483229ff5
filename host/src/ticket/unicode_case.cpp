/*
 * Changes the case of UTF-8 text by decoding it to code points, mapping each through sorted tables
 * and encoding the results again. A mapping to several code points is looked up before the runs of
 * simple ones, and a code point in neither stays as it is. Two characters depend on what follows
 * them and are handled outside the tables: the capital sigma when lowering and the combining iota
 * subscript when raising.
 */
#include "ticket/unicode_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "common/utf8.h"

namespace turnora::ticket {

namespace {

// Code points first..last, every stride-th, map to code point + delta.
struct CaseRun {
    char32_t first;
    char32_t last;
    // Never zero in a table, as the lookup divides by it.
    std::uint8_t stride;
    std::int32_t delta;
};
// A code point that maps to two or three (a zero ends a shorter one).
struct CaseSpecial {
    char32_t from;
    char32_t to[3];
};
struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "ticket/unicode_case_tables.inc"

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr char32_t kYpogegrammeni = 0x0345;  // combining iota subscript
constexpr char32_t kCapitalIota = 0x0399;
constexpr char32_t kCombiningDotAbove = 0x0307;

// The last range that starts at or before `c` is the only one that can hold it, which needs
// `ranges` sorted and without overlaps.
bool in_ranges(std::span<const CodeRange> ranges, char32_t c) {
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](char32_t v, const CodeRange& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

// Writes `c` as one to four UTF-8 bytes: U+00E7 becomes C3 A7, from 0xC0 | 3 and 0x80 | 0x27.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Appends the mapping of `c` by one direction's tables.
void append_mapped(std::string& out, char32_t c, std::span<const CaseRun> runs,
                   std::span<const CaseSpecial> specials) {
    const auto special =
        std::lower_bound(specials.begin(), specials.end(), c,
                         [](const CaseSpecial& s, char32_t v) { return s.from < v; });
    if (special != specials.end() && special->from == c) {
        for (const char32_t to : special->to) {
            if (to != 0) {
                append(out, to);
            }
        }
        return;
    }
    const auto run = std::upper_bound(runs.begin(), runs.end(), c,
                                      [](char32_t v, const CaseRun& r) { return v < r.first; });
    if (run != runs.begin()) {
        const CaseRun& r = *std::prev(run);
        // With stride 2 from U+0100, U+0102 is mapped, but U+0101 leaves a remainder of 1 and
        // falls through unchanged.
        if (c <= r.last && (c - r.first) % r.stride == 0) {
            // Added in signed 64 bits because a delta can be negative: 0x61 with -32 gives 0x41.
            append(out, static_cast<char32_t>(static_cast<std::int64_t>(c) + r.delta));
            return;
        }
    }
    append(out, c);
}

// Both case functions look one character ahead, so they work on whole code points rather than on
// bytes. The byte count is enough room, as no code point takes less than one byte.
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> code_points;
    code_points.reserve(text.size());
    utf8::for_each_code_point(text, [&](char32_t c) { code_points.push_back(c); });
    return code_points;
}

}  // namespace

std::string to_lower_full(std::string_view text) {
    const std::vector<char32_t> in = decode(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Only the following character decides, so a sigma standing alone also becomes the final
        // form.
        if (in[i] == kCapitalSigma) {
            // Final sigma at the end of a word: the next character is no letter.
            const bool inside = i + 1 < in.size() && in_ranges(kLetters, in[i + 1]);
            append(out, inside ? kSmallSigma : kFinalSigma);
        } else {
            append_mapped(out, in[i], kLowerRuns, kLowerSpecials);
        }
    }
    return out;
}

std::string to_upper_full(std::string_view text) {
    const std::vector<char32_t> in = decode(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == kYpogegrammeni) {
            // The iota subscript becomes a capital iota after the marks that
            // follow it, which drop a dot above.
            for (; i + 1 < in.size() && in_ranges(kMarks, in[i + 1]); ++i) {
                if (in[i + 1] != kCombiningDotAbove) {
                    append(out, in[i + 1]);
                }
            }
            append(out, kCapitalIota);
        } else {
            append_mapped(out, in[i], kUpperRuns, kUpperSpecials);
        }
    }
    return out;
}

CaseTablesSource case_tables_source() {
    return {kTablesGlibMajor, kTablesGlibMinor};
}

}  // namespace turnora::ticket
