/*
 * Checks z85_encode against known outputs, including all-zero, all-one and empty input, and checks
 * the length of a 16-byte result.
 */
#include "shell/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace turnora::shell {
namespace {

TEST(Z85, EncodesTheReferenceVectorAndTheExtremes) {
    const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
    const std::array<std::uint8_t, 4> zeros{0, 0, 0, 0};
    EXPECT_EQ(z85_encode(zeros), "00000");
    const std::array<std::uint8_t, 4> ones{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(z85_encode(ones), "%nSc0");
    EXPECT_EQ(z85_encode({}), "");
}

TEST(Z85, WritesSixteenBytesAsTwentyCharacters) {
    std::array<std::uint8_t, 16> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Gives 0x00, 0x11 and so on up to 15 * 17 = 255, which still fits a byte.
        key[i] = static_cast<std::uint8_t>(i * 17);
    }
    // Four bytes become five characters, so 16 / 4 * 5 = 20.
    EXPECT_EQ(z85_encode(key).size(), 20U);
}

}  // namespace
}  // namespace turnora::shell
