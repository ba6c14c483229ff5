#include "ticket/grey_image.h"

#include <algorithm>
#include <utility>

namespace turnora::ticket {

namespace {

// Rec. 709 weights in 16-bit fixed point; they add up to exactly 65536.
constexpr std::uint32_t kRed = 13933;
constexpr std::uint32_t kGreen = 46871;
constexpr std::uint32_t kBlue = 4732;
static_assert(kRed + kGreen + kBlue == 65536);

}  // namespace

GreyImage to_grey(ColourImage image) {
    GreyImage grey{image.width, image.height, {}};
    if (image.channels == 1) {
        grey.pixels = std::move(image.pixels);
        return grey;
    }
    const std::size_t count = image.width * image.height;
    grey.pixels.resize(count);
    const std::uint8_t* rgb = image.pixels.data();
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        grey.pixels[i] = static_cast<std::uint8_t>(
            (kRed * rgb[0] + kGreen * rgb[1] + kBlue * rgb[2] + 32768) >> 16);
    }
    return grey;
}

Region dark_bounds(const GreyImage& image) {
    std::size_t left = image.width;
    std::size_t right = 0;
    std::size_t top = image.height;
    std::size_t bottom = 0;
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + y * image.width;
        const std::uint8_t* end = row + image.width;
        const auto is_dark = [](std::uint8_t v) { return v < kDarkBelow; };
        const std::uint8_t* first = std::find_if(row, end, is_dark);
        if (first == end) {
            continue;
        }
        const auto last = std::find_if(std::make_reverse_iterator(end),
                                       std::make_reverse_iterator(first), is_dark);
        left = std::min(left, static_cast<std::size_t>(first - row));
        right = std::max(right, static_cast<std::size_t>(last.base() - 1 - row));
        top = std::min(top, y);
        bottom = y;
    }
    if (top == image.height) {
        return {0, 0, image.width, image.height};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace turnora::ticket
