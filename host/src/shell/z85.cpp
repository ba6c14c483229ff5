/*
 * Reads each four bytes as one big-endian 32-bit number and writes it as five base-85 digits.
 */
#include "shell/z85.h"

#include <array>
#include <cstdlib>

namespace turnora::shell {

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
    // The loop reads up to bytes[i + 3], so a leftover group would run past the end.
    if (bytes.size() % 4 != 0) {
        std::abort();
    }
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) |
                              (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        std::array<char, 5> group{};
        // Digits come out lowest first, so the group fills from the back: 0, 0, 0, 86 becomes
        // "00011".
        for (auto it = group.rbegin(); it != group.rend(); ++it) {
            *it = kAlphabet[value % 85];
            value /= 85;
        }
        text.append(group.data(), group.size());
    }
    return text;
}

}  // namespace turnora::shell
