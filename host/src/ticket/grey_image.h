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

// Decoded colour pixels: 1 channel (grey) or 3 (red, green, blue), 8 bits each,
// interleaved, row after row from the top.
struct ColourImage {
    std::size_t width = 0;
    std::size_t height = 0;
    int channels = 0;                  // 1 or 3
    std::vector<std::uint8_t> pixels;  // width * height * channels
};

// Grey by the Rec. 709 luma weights 0.2126 R + 0.7152 G + 0.0722 B, rounded;
// grey input is kept as it is (the weights add up to 1).
GreyImage to_grey(ColourImage image);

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
