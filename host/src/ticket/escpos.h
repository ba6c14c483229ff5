#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "escpos/commands.h"

// The ESC/POS commands a ticket is made of, each named after what it does;
// their bytes are escpos/commands.h's.
namespace turnora::ticket::command {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void init(Bytes& out) {
    append(out, escpos::kInitialize.bytes());
}
inline void align_center(Bytes& out) {
    append(out, escpos::kJustification.with(escpos::justification::centre));
}
inline void bold(Bytes& out, bool on) {
    append(out, escpos::kEmphasis.with(on ? 1 : 0));
}
inline void size_double(Bytes& out) {
    append(out, escpos::kPrintMode.with(escpos::print_mode::double_height |
                                        escpos::print_mode::double_width));
}
inline void size_normal(Bytes& out) {
    append(out, escpos::kPrintMode.with(escpos::print_mode::normal));
}
// The code table that bytes from 80h up print from, by the printer's number.
inline void code_table(Bytes& out, std::uint8_t number) {
    append(out, escpos::kCodeTable.with(number));
}
inline void line_feed(Bytes& out) {
    out.push_back(escpos::kLineFeed);
}
// Feeds to the cutting position plus 16 motion units, then cuts fully.
inline void cut(Bytes& out) {
    append(out, escpos::kCut.with(escpos::cut::feed_then_full));
    out.push_back(16);
}

// Header of a normal-density raster bit image (GS v 0) of `row_bytes` bytes a
// row and `rows` rows; both must fit in 16 bits. The packed bits follow it.
inline void raster_header(Bytes& out, std::uint16_t row_bytes, std::uint16_t rows) {
    append(out, escpos::kRasterImage.bytes());
    append(out, std::array<std::uint8_t, 6>{escpos::raster::function, escpos::raster::normal,
                                            static_cast<std::uint8_t>(row_bytes & 0xFF),
                                            static_cast<std::uint8_t>(row_bytes >> 8),
                                            static_cast<std::uint8_t>(rows & 0xFF),
                                            static_cast<std::uint8_t>(rows >> 8)});
}

}  // namespace turnora::ticket::command
