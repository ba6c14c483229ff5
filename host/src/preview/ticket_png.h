#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"
#include "preview/escpos_layout.h"

namespace turnora::preview {

// The picture: 80 mm paper (640 dots, the 576 printable ones centred) on a
// backdrop, one printer dot a pixel. Each cut ends a piece of paper; pieces are
// stacked from the top.
inline constexpr int kBackdropPixels = 24;
inline constexpr int kPaperMarginDots = 32;
inline constexpr int kPaperLeadDots = 24;
inline constexpr int kPictureWidth = 2 * kBackdropPixels + 2 * kPaperMarginDots + kPrintableDots;

// Draws the layout as printed paper (text in DejaVu Sans Mono at the size of
// Font A, images dot for dot, a jagged edge at each cut) and returns the PNG
// file's bytes. Fails only when the picture cannot be made, e.g. when it would
// be taller than a picture can be (32 767 pixels).
Result<std::vector<std::uint8_t>> render_ticket_png(const TicketLayout& layout);

}  // namespace turnora::preview
