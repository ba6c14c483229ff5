#include "lib/window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace turnora {
namespace {

std::array<std::uint8_t, 4> pixel(int x, int y) {
    const auto rgba = window_icon_rgba();
    const auto at = (static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

using Rgba = std::array<std::uint8_t, 4>;

TEST(WindowIcon, IsANavySquareWithRoundedTransparentCornersAndAWhiteLetter) {
    EXPECT_EQ(window_icon_rgba().size(), 4096U);
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {1, 1}}) {
        EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;
    }
    EXPECT_EQ(pixel(2, 16), (Rgba{0x08, 0x25, 0x61, 0xFF}));   // left edge, middle
    EXPECT_EQ(pixel(16, 1), (Rgba{0x08, 0x25, 0x61, 0xFF}));   // above the letter
    EXPECT_EQ(pixel(16, 8), (Rgba{0xFF, 0xFF, 0xFF, 0xFF}));   // the bar
    EXPECT_EQ(pixel(16, 18), (Rgba{0xFF, 0xFF, 0xFF, 0xFF}));  // the stem
    EXPECT_EQ(pixel(11, 16), (Rgba{0x08, 0x25, 0x61, 0xFF}));  // beside the stem
}

TEST(WindowIcon, HasFourLightBlueDotsThatFadeFromLeftToRight) {
    // Dot centres on row 26 at x = 10, 14, 18, 22: each less blue than the last.
    const Rgba first = pixel(10, 26);
    EXPECT_EQ(first, (Rgba{0x7F, 0xA3, 0xF0, 0xFF}));
    int previous_red = first[0];
    for (const int x : {14, 18, 22}) {
        const Rgba dot = pixel(x, 26);
        EXPECT_LT(dot[0], previous_red) << x;
        EXPECT_GT(dot[0], 0x08) << x;
        previous_red = dot[0];
    }
    EXPECT_EQ(pixel(12, 26), (Rgba{0x08, 0x25, 0x61, 0xFF}));  // between two dots
}

}  // namespace
}  // namespace turnora
