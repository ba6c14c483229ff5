/*
 * Packs black dots into the bitmap's rows and turns a finished bitmap into the bytes a printer
 * takes. Callers draw first and call raster_block last.
 */
#include "ticket/dot_bitmap.h"

#include <algorithm>

#include "ticket/escpos.h"

namespace turnora::ticket {

void DotBitmap::fill_black(std::size_t x, std::size_t y, std::size_t count) {
    std::uint8_t* row = bits_.data() + y * row_bytes_;
    const std::size_t end = x + count;
    while (x < end && x % 8 != 0) {
        row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        ++x;
    }
    // Whole bytes are set at once between two partial ends. With x = 5 and count = 14, bits 5 to 7
    // of byte 0, all of byte 1 and the top three bits of byte 2 are set.
    while (x + 8 <= end) {
        row[x / 8] = 0xFF;
        x += 8;
    }
    while (x < end) {
        row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        ++x;
    }
}

void DotBitmap::copy_row(std::size_t from, std::size_t to) {
    const auto first = bits_.begin() + static_cast<std::ptrdiff_t>(from * row_bytes_);
    std::copy(first, first + static_cast<std::ptrdiff_t>(row_bytes_),
              bits_.begin() + static_cast<std::ptrdiff_t>(to * row_bytes_));
}

std::vector<std::uint8_t> raster_block(const DotBitmap& bitmap) {
    std::vector<std::uint8_t> out;
    // 3 bytes of alignment and 8 of raster header, plus one spare for a caller's line feed.
    out.reserve(11 + bitmap.bits().size() + 1);
    command::align_center(out);
    command::raster_header(out, static_cast<std::uint16_t>(bitmap.row_bytes()),
                           static_cast<std::uint16_t>(bitmap.height()));
    out.insert(out.end(), bitmap.bits().begin(), bitmap.bits().end());
    return out;
}

}  // namespace turnora::ticket
