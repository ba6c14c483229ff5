#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace turnora::ticket {

// A 1-bit picture packed for a GS v 0 raster: 8 dots a byte, leftmost dot in
// bit 7, a set bit is a black dot; every row starts on a byte boundary and the
// bits beyond the width stay 0. Starts all white.
class DotBitmap {
  public:
    // `width` and `height` from 1 to 65535.
    DotBitmap(std::size_t width, std::size_t height)
        : width_(width), height_(height), row_bytes_((width + 7) / 8), bits_(row_bytes_ * height) {}

    [[nodiscard]] std::size_t width() const { return width_; }
    [[nodiscard]] std::size_t height() const { return height_; }
    [[nodiscard]] std::size_t row_bytes() const { return row_bytes_; }
    [[nodiscard]] const std::vector<std::uint8_t>& bits() const { return bits_; }

    // Blackens columns [x, x + count) of row y; the range must lie inside the picture.
    void fill_black(std::size_t x, std::size_t y, std::size_t count);
    void set_black(std::size_t x, std::size_t y) {
        bits_[y * row_bytes_ + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    [[nodiscard]] bool is_black(std::size_t x, std::size_t y) const {
        return (bits_[y * row_bytes_ + x / 8] & (0x80u >> (x % 8))) != 0;
    }
    // Copies row `from` over row `to`.
    void copy_row(std::size_t from, std::size_t to);

  private:
    std::size_t width_;
    std::size_t height_;
    std::size_t row_bytes_;
    std::vector<std::uint8_t> bits_;
};

// ESC a 1 (centre), then GS v 0 with the bitmap's size and its bits. No line feed.
std::vector<std::uint8_t> raster_block(const DotBitmap& bitmap);

}  // namespace turnora::ticket
