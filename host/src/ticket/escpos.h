#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The ESC/POS commands a ticket is made of, each named after what it does.
namespace turnora::ticket::escpos {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void init(Bytes& out) {
    append(out, std::array<std::uint8_t, 2>{0x1B, 0x40});
}
inline void align_center(Bytes& out) {
    append(out, std::array<std::uint8_t, 3>{0x1B, 0x61, 0x01});
}
inline void bold(Bytes& out, bool on) {
    append(out, std::array<std::uint8_t, 3>{0x1B, 0x45, static_cast<std::uint8_t>(on ? 1 : 0)});
}
inline void size_double(Bytes& out) {
    append(out, std::array<std::uint8_t, 3>{0x1B, 0x21, 0x30});
}
inline void size_normal(Bytes& out) {
    append(out, std::array<std::uint8_t, 3>{0x1B, 0x21, 0x00});
}
inline void line_feed(Bytes& out) {
    out.push_back(0x0A);
}
// Feeds to the cutting position plus 16 motion units, then cuts fully.
inline void cut(Bytes& out) {
    append(out, std::array<std::uint8_t, 4>{0x1D, 0x56, 0x41, 0x10});
}

// Header of a normal-density raster bit image (GS v 0) of `row_bytes` bytes a
// row and `rows` rows; both must fit in 16 bits. The packed bits follow it.
inline void raster_header(Bytes& out, std::uint16_t row_bytes, std::uint16_t rows) {
    append(out, std::array<std::uint8_t, 8>{
                    0x1D, 0x76, 0x30, 0x00, static_cast<std::uint8_t>(row_bytes & 0xFF),
                    static_cast<std::uint8_t>(row_bytes >> 8),
                    static_cast<std::uint8_t>(rows & 0xFF), static_cast<std::uint8_t>(rows >> 8)});
}

}  // namespace turnora::ticket::escpos
