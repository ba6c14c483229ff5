#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"
#include "ticket/grey_image.h"

namespace turnora::ticket {

// The most memory a picture may take once decoded (at its own channel count
// and bit depth); larger pictures are refused before anything is allocated.
inline constexpr std::uint64_t kMaxDecodedBytes = 512ull * 1024 * 1024;

// Decodes a PNG of any colour type and bit depth to 8-bit grey or RGB pixels:
// palettes expanded, 16-bit samples scaled, alpha and transparency dropped
// (a transparent pixel keeps the colour it holds). Fails with a text when the
// data is not a PNG, is damaged, or is too big.
Result<ColourImage> decode_png(std::span<const std::uint8_t> bytes);

// The same, reading the file at `path` (which may be anything: a folder or a
// file of another format fails).
Result<ColourImage> decode_png_file(const std::filesystem::path& path);

}  // namespace turnora::ticket
