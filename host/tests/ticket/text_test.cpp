#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ticket/text_folding.h"
#include "ticket/unicode_case.h"

namespace turnora::ticket {
namespace {

struct FoldCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(FoldToAscii, FoldsEveryCharacterToOneByte) {
    const FoldCase cases[] = {
        {"printable ascii kept", " !09AZaz~", " !09AZaz~"},
        {"controls are no text", std::string("a\n\t\x1B\x1D\x10~\x7F\0z", 10), "a?????~??z"},
        {"C1 controls", "\xC2\x80\xC2\x9B\xC2\x9F", "???"},
        {"portuguese", "São João", "Sao Joao"},
        {"numero sign", "Nº 1ª", "No 1a"},
        {"lower accents", "àáâãäå ç èéêë ìíîï ñ òóôõö ùúûü ý ÿ",
         "aaaaaa c eeee iiii n ooooo uuuu y y"},
        {"upper accents", "ÀÁÂÃÄÅ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ Ý", "AAAAAA C EEEE IIII N OOOOO UUUU Y"},
        {"dashes and stars", "·•●★⭐", "---**"},
        {"outside the table", "ÆÐ×ØÞßæð÷øþ«»°¿", "???????????????"},
        {"one question mark a character", "中文😀", "???"},
        {"combining mark after the letter", "e\xCC\x81", "e?"},
        {"lone continuation byte", "a\x80z", "a?z"},
        {"truncated sequence then ascii", "\xC3 \xE2\x82", "? ?"},
        {"overlong and surrogate", "\xC0\xAF\xED\xA0\x80", "?????"},
        {"byte that never starts a sequence", "\xFF\xF5", "??"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fold_to_ascii(c.input), c.expected) << c.name;
    }
}

// The compiled-in tables against GLib itself, for every code point alone and
// in the two places where a neighbour counts, on the GLib release they were
// generated from. Another release may follow another Unicode version (Debian
// 13's GLib 2.84 maps the code points Unicode 16 added or changed): the kiosk
// keeps its tables there, so that a ticket prints the same everywhere.
TEST(UnicodeCase, MapsEveryCodePointAsGLibDoes) {
    const CaseTablesSource source = case_tables_source();
    if (glib_major_version != source.glib_major || glib_minor_version != source.glib_minor) {
        GTEST_SKIP() << "the tables follow GLib " << source.glib_major << "." << source.glib_minor
                     << "; this is GLib " << glib_major_version << "." << glib_minor_version
                     << " (host/tools/unicode_case_gen regenerates them)";
    }
    const auto utf8 = [](char32_t c) {
        char bytes[8] = {};
        g_unichar_to_utf8(c, bytes);
        return std::string(bytes);
    };
    const auto glib = [](const std::string& text, bool upper) {
        gchar* mapped = upper ? g_utf8_strup(text.c_str(), -1) : g_utf8_strdown(text.c_str(), -1);
        std::string out(mapped);
        g_free(mapped);
        return out;
    };
    int mismatches = 0;
    for (char32_t c = 1; c <= 0x10FFFF && mismatches < 10; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::vector<std::string> texts{
            utf8(c),
            utf8(0x03A3) + utf8(c),                       // sigma, final or not
            utf8(0x0345) + utf8(c) + utf8(0x0307) + "a",  // iota subscript after marks
        };
        for (const std::string& text : texts) {
            for (const bool upper : {true, false}) {
                const std::string ours = upper ? to_upper_full(text) : to_lower_full(text);
                if (ours != glib(text, upper)) {
                    ++mismatches;
                    ADD_FAILURE() << (upper ? "upper" : "lower") << " case of U+" << std::hex
                                  << static_cast<unsigned>(c) << " in \"" << text << "\"";
                }
            }
        }
    }
}

TEST(UnicodeCase, UsesTheFullMapping) {
    EXPECT_EQ(to_upper_full("Atendimento prioritário"), "ATENDIMENTO PRIORITÁRIO");
    EXPECT_EQ(to_upper_full("straße"), "STRASSE");
    EXPECT_EQ(to_lower_full("PRIORITÁRIA"), "prioritária");
    EXPECT_EQ(to_upper_full(std::string("a\0b", 3)), std::string("A\0B", 3));
    // An ill-formed byte becomes U+FFFD, which folds to '?'.
    EXPECT_EQ(fold_to_ascii(to_upper_full("a\xFF")), "A?");
}

}  // namespace
}  // namespace turnora::ticket
