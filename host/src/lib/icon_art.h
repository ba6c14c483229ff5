#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace turnora {

inline constexpr int kWindowIconSize = 32;
using IconPixels = std::array<std::uint8_t, std::size_t{kWindowIconSize} * kWindowIconSize * 4>;

// The application's icon: a white "T" on a navy (#082561) square with
// transparent rounded corners, and four light-blue (#7FA3F0) dots beneath that
// fade from left to right. Drawn on a 32-unit square; every form below shows
// the same shapes.

// The icon at `size` x `size` pixels: RGBA, 8 bits a channel, rows top to
// bottom. Used at build time.
std::vector<std::uint8_t> draw_icon(int size);

// The window icon: draw_icon at 32 x 32. The host carries the result as a constant.
IconPixels draw_window_icon();

// The icon as a scalable SVG document.
std::string icon_svg();

}  // namespace turnora
