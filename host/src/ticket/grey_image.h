#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace turnora::ticket {

// 8-bit grey pixels, 0 black to 255 white, row after row from the top.
struct GreyImage {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height

    [[nodiscard]] std::uint8_t at(std::size_t x, std::size_t y) const {
        return pixels[y * width + x];
    }
};

// Grey by the Rec. 709 luma weights 0.2126 R + 0.7152 G + 0.0722 B, rounded
// (16-bit fixed point weights that add up to exactly 65536).
constexpr std::uint8_t grey_of(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    constexpr std::uint32_t kRed = 13933;
    constexpr std::uint32_t kGreen = 46871;
    constexpr std::uint32_t kBlue = 4732;
    static_assert(kRed + kGreen + kBlue == 65536);
    return static_cast<std::uint8_t>((kRed * red + kGreen * green + kBlue * blue + 32768) >> 16);
}

// A pixel darker than this is dark: it bounds the artwork and prints black.
inline constexpr std::uint8_t kDarkBelow = 128;

// A rectangle of an image: columns [x, x + width), rows [y, y + height).
struct Region {
    std::size_t x = 0;
    std::size_t y = 0;
    std::size_t width = 0;
    std::size_t height = 0;

    bool operator==(const Region&) const = default;
};

// The smallest rectangle holding every dark pixel; the whole image when there
// is none.
Region dark_bounds(const GreyImage& image);

}  // namespace turnora::ticket
