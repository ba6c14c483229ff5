#pragma once

#include <array>
#include <string>
#include <string_view>

namespace turnora::devserver {

using Digest = std::array<unsigned char, 32>;

[[nodiscard]] Digest sha256(std::string_view data);

// Compares in time independent of where the digests differ.
[[nodiscard]] bool same_digest(const Digest& a, const Digest& b);

// PBKDF2-HMAC-SHA256 with a fresh random 16-byte salt, stored as
// "pbkdf2-sha256$ITERATIONS$SALT_HEX$HASH_HEX". Throws std::runtime_error when
// the random source or the hash fails.
[[nodiscard]] std::string hash_pin(std::string_view pin, unsigned iterations = 100000);

// False for a wrong PIN and for a stored value that is not of hash_pin's form.
[[nodiscard]] bool pin_matches(std::string_view stored, std::string_view pin);

// 128 random bits as 32 lower-case hex digits. Throws std::runtime_error when
// the random source fails.
[[nodiscard]] std::string random_code();

}  // namespace turnora::devserver
