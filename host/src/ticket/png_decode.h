#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"
#include "ticket/grey_image.h"

namespace turnora::ticket {

// The widest and tallest picture decoded; a header announcing more is refused
// before any pixel memory is allocated (8192 x 8192 grey is 64 MiB).
inline constexpr std::uint32_t kMaxPictureSide = 8192;

// Decodes a PNG of any colour type and bit depth to 8-bit grey (to_grey's
// weights), row by row, so only one byte a pixel is ever held: palettes
// expanded, 16-bit samples scaled, alpha and transparency dropped (a
// transparent pixel keeps the colour it holds). Fails with a text when the
// data is not a PNG, is damaged, or is too big.
Result<GreyImage> decode_png(std::span<const std::uint8_t> bytes);

// The same, reading the file at `path` (which may be anything: a folder or a
// file of another format fails).
Result<GreyImage> decode_png_file(const std::filesystem::path& path);

}  // namespace turnora::ticket
