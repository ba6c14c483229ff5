#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace turnora {

inline constexpr std::size_t kWindowIconBytes = std::size_t{32} * 32 * 4;

// The window icon, compiled in: 32 x 32 RGBA, 8 bits a channel, rows top to
// bottom (4096 bytes).
std::span<const std::uint8_t, kWindowIconBytes> window_icon_rgba();

}  // namespace turnora
