/*
 * Finds the box around the dark pixels by searching each row from both ends and widening the
 * limits seen so far.
 */
#include "ticket/grey_image.h"

#include <algorithm>

namespace turnora::ticket {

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
        // The search cannot fail, as `first` itself is dark. base() points one past the pixel
        // found, hence the - 1 below.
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
    // Both limits are inclusive: dark columns 3 to 7 give a width of 5.
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace turnora::ticket
