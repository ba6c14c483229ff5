#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace turnora::shell {

// ZeroMQ's base-85 text form (RFC 32/Z85): five characters for every four
// bytes. `bytes.size()` must be a multiple of 4 (anything else is a bug and
// aborts).
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace turnora::shell
