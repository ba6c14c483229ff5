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

// The tallest picture (cairo's limit).
inline constexpr int kMaxPictureHeight = 32767;

// Draws the layout as printed paper (text in DejaVu Sans Mono at the size of
// Font A, images dot for dot, a jagged edge at each cut) and returns the PNG
// file's bytes. Fails when the picture cannot be made: when reading the stream
// stopped early (the layout's own text), or when it would be taller than
// kMaxPictureHeight pixels, which is found before anything is drawn.
//
// Bounds: the picture takes 4 bytes a pixel, at most kPictureWidth ×
// kMaxPictureHeight (86 MiB) for the tallest; time is in proportion to the
// pixels and the text drawn.
Result<std::vector<std::uint8_t>> render_ticket_png(const TicketLayout& layout);

}  // namespace turnora::preview
