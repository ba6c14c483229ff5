#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/result.h"
#include "ticket/grey_image.h"

namespace turnora::ticket {

// The widest and the tallest logo a ticket prints, in dots (25 x 30 mm at
// 8 dots a millimetre).
inline constexpr std::size_t kLogoMaxWidth = 200;
inline constexpr std::size_t kLogoMaxHeight = 240;

// The printed size of artwork `width` x `height` (both at least 1): as it is
// when it fits in 200 x 240, else scaled down to fit with its proportions
// kept (single precision, halves rounded away from zero, at least 1).
struct DotSize {
    std::size_t width;
    std::size_t height;
    bool operator==(const DotSize&) const = default;
};
DotSize logo_print_size(std::size_t width, std::size_t height);

// The logo block of a picture (no line feed): trimmed to its dark artwork,
// scaled by logo_print_size with Lanczos3, dots where grey < 128. Nothing for
// an empty picture.
std::optional<std::vector<std::uint8_t>> logo_block_from_image(const GreyImage& image);

// The logo block of the PNG file at `path`, or why it cannot be printed (it
// cannot be read, is not a PNG, is too big or has nothing to print).
Result<std::vector<std::uint8_t>> logo_block_from_png_file(const std::filesystem::path& path);

}  // namespace turnora::ticket
