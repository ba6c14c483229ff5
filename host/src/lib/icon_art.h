#pragma once

#include <array>
#include <cstdint>

namespace turnora {

inline constexpr int kWindowIconSize = 32;
using IconPixels = std::array<std::uint8_t, std::size_t{kWindowIconSize} * kWindowIconSize * 4>;

// Draws the window icon: a white "T" on a navy (#082561) square with
// transparent rounded corners, and four light-blue (#7FA3F0) dots beneath that
// fade from left to right. RGBA, 8 bits a channel, rows top to bottom.
// Used at build time; the host carries the result as a constant.
IconPixels draw_window_icon();

}  // namespace turnora
