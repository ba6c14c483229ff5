#include <gtest/gtest.h>

#include <string>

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
        {"ascii and controls kept", std::string("a\n\t~\x7F\0z", 7),
         std::string("a\n\t~\x7F\0z", 7)},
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
