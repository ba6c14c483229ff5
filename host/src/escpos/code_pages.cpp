/*
 * Converts between Unicode and the upper half of three single-byte code pages, and reads and
 * writes the setting that selects one. Each page is a table of 128 characters indexed by the byte
 * minus 80h, which decoding reads directly. Encoding uses a reverse table, derived from it at
 * compile time, for U+0080 to U+00FF and searches the forward table for higher characters. Names
 * and default ESC t numbers come from kCodePages, so parsing, messages and written settings share
 * one list.
 */
#include "escpos/code_pages.h"

#include <algorithm>
#include <charconv>

namespace turnora::escpos {

namespace {

// What bytes 80h to FFh print, as the code pages' published tables give them
// (IBM's PC850 and PC860, Microsoft's Windows-1252); kNone where a table
// leaves a byte undefined.
using UpperHalf = std::array<char16_t, 128>;
// Zero can mark a gap because no real entry is U+0000. latin1_bytes passes over it through its
// lower bound, and encode never searches for it, as it turns away everything below 80h.
constexpr char16_t kNone = 0;

// The comment on each row is the byte of its first entry. 0x00E3 is at position 6 of row C0, so
// byte C6h prints it.
constexpr UpperHalf kPc850{{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
}};
// The same character can sit elsewhere than in kPc850: 0x00E3 is byte 84h here, while 84h in
// kPc850 is 0x00E4. Bytes encoded for one page must therefore be printed with that page selected.
constexpr UpperHalf kPc860{{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E3, 0x00E0, 0x00C1, 0x00E7,  // 80
    0x00EA, 0x00CA, 0x00E8, 0x00CD, 0x00D4, 0x00EC, 0x00C3, 0x00C2,  // 88
    0x00C9, 0x00C0, 0x00C8, 0x00F4, 0x00F5, 0x00F2, 0x00DA, 0x00F9,  // 90
    0x00CC, 0x00D5, 0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x20A7, 0x00D3,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00D2, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
}};
// From A0 on, each byte equals its code point; the characters above U+00FF are all in the first
// four rows.
constexpr UpperHalf kWpc1252{{
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kNone,  0x017D, kNone,   // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNone,  0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
}};

// Where each Latin-1 character (U+0080 to U+00FF, most of what a ticket holds
// beyond ASCII) is in a page: its byte, or 0 where the page lacks it. Built
// once, at compile time, so that encoding one is a look-up.
using Latin1Bytes = std::array<std::uint8_t, 128>;

// Inverts a table for the Latin-1 range. In kPc850, index 46h holds 0x00E3, so bytes[63h] becomes
// C6h. Entries never set stay 0, which cannot be mistaken for a result since real bytes start at
// 80h.
constexpr Latin1Bytes latin1_bytes(const UpperHalf& table) {
    Latin1Bytes bytes{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] >= 0x80 && table[i] <= 0xFF) {
            bytes[table[i] - 0x80] = static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return bytes;
}

constexpr Latin1Bytes kPc850Latin1 = latin1_bytes(kPc850);
constexpr Latin1Bytes kPc860Latin1 = latin1_bytes(kPc860);
constexpr Latin1Bytes kWpc1252Latin1 = latin1_bytes(kWpc1252);

// A new code page needs a case here and in upper_half as well as a row in kCodePages; otherwise
// the last line would quietly encode it as pc850.
const Latin1Bytes& latin1_of(CodePage page) {
    switch (page) {
        case CodePage::pc850:
            return kPc850Latin1;
        case CodePage::pc860:
            return kPc860Latin1;
        case CodePage::wpc1252:
            return kWpc1252Latin1;
    }
    return kPc850Latin1;  // unreachable: every page is named above
}

const UpperHalf& upper_half(CodePage page) {
    switch (page) {
        case CodePage::pc850:
            return kPc850;
        case CodePage::pc860:
            return kPc860;
        case CodePage::wpc1252:
            return kWpc1252;
    }
    return kPc850;  // unreachable: every page is named above
}

// Folds only A to Z and, unlike std::tolower, does not depend on the locale.
char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is folded, so `name` must already be lower case, as "ascii" and the names in
// kCodePages are. The size test has to come first, because std::equal reads as many characters
// from `text` as `name` has.
bool same_name(std::string_view name, std::string_view text) {
    return name.size() == text.size() &&
           std::equal(name.begin(), name.end(), text.begin(),
                      [](char a, char b) { return a == lower_ascii(b); });
}

}  // namespace

// The reference points into a constant table and stays valid for the whole run.
const CodePageInfo& info(CodePage page) {
    for (const CodePageInfo& each : kCodePages) {
        if (each.page == page) {
            return each;
        }
    }
    return kCodePages.front();  // unreachable: every page is in the table
}

std::optional<std::uint8_t> encode(CodePage page, char32_t code_point) {
    // The upper bound keeps the cast to char16_t below from losing bits: U+120AC would otherwise
    // shrink to 0x20AC and come out as the euro sign in wpc1252. The lower bound keeps the table
    // index from wrapping below zero.
    if (code_point < 0x80 || code_point > 0xFFFF) {
        return std::nullopt;
    }
    if (code_point <= 0xFF) {
        // The index runs from 0 to 127. U+00EB is missing from kPc860, so its entry there is 0 and
        // the result is none.
        const std::uint8_t byte = latin1_of(page)[code_point - 0x80];
        return byte == 0 ? std::nullopt : std::optional(byte);
    }
    const UpperHalf& table = upper_half(page);
    const auto* found = std::find(table.begin(), table.end(), static_cast<char16_t>(code_point));
    if (found == table.end()) {
        return std::nullopt;
    }
    // The position in the table gives the byte: 0x20AC is entry 0 of kWpc1252, hence 80h.
    return static_cast<std::uint8_t>(0x80 + (found - table.begin()));
}

std::optional<char32_t> decode(CodePage page, std::uint8_t byte) {
    if (byte < 0x80) {
        return std::nullopt;
    }
    const char16_t code_point = upper_half(page)[byte - 0x80];
    if (code_point == kNone) {
        return std::nullopt;
    }
    return code_point;
}

// The two layers say different things: the Result tells whether the text was accepted, the
// optional inside it whether a code page was chosen. An accepted "ascii" is thus a success holding
// nothing, and callers must test both.
Result<std::optional<CodeTable>> read_code_table(std::string_view text) {
    using Read = Result<std::optional<CodeTable>>;
    const std::size_t colon = text.find(':');
    // Without a colon, find gives npos and substr then takes the whole text as the name.
    const std::string_view name = text.substr(0, colon);
    // "ascii" takes no number: "ascii:3" falls through to the search, matches no page and is
    // rejected there.
    if (same_name("ascii", name) && colon == std::string_view::npos) {
        return Read::ok(std::nullopt);
    }
    const auto known =
        std::find_if(kCodePages.begin(), kCodePages.end(),
                     [&](const CodePageInfo& each) { return same_name(each.name, name); });
    if (known == kCodePages.end()) {
        return Read::fail("\"" + std::string(text) + "\" is not one of " + code_page_names() +
                          " (a code page may be followed by its ESC t number: pc860:3)");
    }
    if (colon == std::string_view::npos) {
        return Read::ok(CodeTable{known->page, known->epson_number});
    }
    const std::string_view digits = text.substr(colon + 1);
    unsigned number = 0;
    // from_chars accepts neither leading spaces nor a sign for an unsigned number, and reports an
    // overflow as an error instead of wrapping.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Each test stops a different input: "pc860:" has no digits, "pc860:x" fails to parse,
    // "pc860:3x" leaves a rest, and "pc860:256" would not fit the one byte that `number` has.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        number > 255) {
        return Read::fail("\"" + std::string(text) +
                          "\": the ESC t number after the colon must be 0 to 255");
    }
    return Read::ok(CodeTable{known->page, static_cast<std::uint8_t>(number)});
}

// The number is written even when it is the default, so a setting read as "pc860" comes back as
// "pc860:3", which reads to the same value.
std::string code_table_text(const std::optional<CodeTable>& table) {
    if (!table) {
        return "ascii";
    }
    return std::string(info(table->page).name) + ":" + std::to_string(table->number);
}

std::string code_page_names() {
    std::string names = "ascii";
    for (std::size_t i = 0; i < kCodePages.size(); ++i) {
        // The last name gets " or " and the earlier ones a comma; "ascii" is already in place, so
        // every name needs a separator before it.
        names += (i + 1 == kCodePages.size() ? " or " : ", ") + std::string(kCodePages[i].name);
    }
    return names;
}

}  // namespace turnora::escpos
