#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ticket/test_page.h"

namespace turnora::ticket {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The same letters, "áàâãéêíóôõúçñ", in PC850, PC860 and Windows-1252, from
// the pages' published tables.
const std::string kLetters =
    "\xA0\x85\x83\xC6\x82\x88\xA1\xA2\x93\xE4\xA3\x87\xA4 "
    "\xA0\x85\x83\x84\x82\x88\xA1\xA2\x93\x94\xA3\x87\xA4 "
    "\xE1\xE0\xE2\xE3\xE9\xEA\xED\xF3\xF4\xF5\xFA\xE7\xF1\n";

TEST(CodePageTest, ShowsTheLettersOfEachPageUnderEachNumber) {
    const Bytes page = compose_code_page_test();
    ASSERT_GE(page.size(), 2U);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 2), (Bytes{0x1B, 0x40}));
    const Bytes heading = bytes_of(" n  pc850         pc860         wpc1252\n");
    EXPECT_NE(std::search(page.begin(), page.end(), heading.begin(), heading.end()), page.end());
    // Each number's row follows the one before it, each after its own ESC t.
    auto at = page.begin();
    for (int number = 0; number <= 19; ++number) {
        const std::string shown = (number < 10 ? " " : "") + std::to_string(number) + "  ";
        Bytes row{0x1B, 0x74, static_cast<std::uint8_t>(number)};
        const Bytes text = bytes_of(shown + kLetters);
        row.insert(row.end(), text.begin(), text.end());
        at = std::search(at, page.end(), row.begin(), row.end());
        ASSERT_NE(at, page.end()) << "the row of ESC t " << number;
    }
    // The printer is left as the next job expects it, and the paper cut.
    const Bytes end{0x1B, 0x40, 0x0A, 0x1D, 0x56, 0x41, 0x10};
    EXPECT_EQ(Bytes(page.end() - static_cast<std::ptrdiff_t>(end.size()), page.end()), end);
}

}  // namespace
}  // namespace turnora::ticket
