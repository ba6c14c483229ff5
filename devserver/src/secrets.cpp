#include "secrets.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace turnora::devserver {

namespace {

constexpr std::string_view scheme = "pbkdf2-sha256";

std::string to_hex(const unsigned char* data, std::size_t size) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0f];
    }
    return out;
}

bool from_hex(std::string_view hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc{} || end != hex.data() + i + 2) {
            return false;
        }
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

std::vector<unsigned char> random_bytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("random source failed");
    }
    return bytes;
}

std::vector<unsigned char> pbkdf2(std::string_view pin, const std::vector<unsigned char>& salt,
                                  unsigned iterations) {
    std::vector<unsigned char> out(32);
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

std::vector<std::string_view> split_dollar(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find('$');
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

}  // namespace

Digest sha256(std::string_view data) {
    Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

bool same_digest(const Digest& a, const Digest& b) {
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hash_pin(std::string_view pin, unsigned iterations) {
    const auto salt = random_bytes(16);
    const auto hash = pbkdf2(pin, salt, iterations);
    return std::string(scheme) + "$" + std::to_string(iterations) + "$" +
           to_hex(salt.data(), salt.size()) + "$" + to_hex(hash.data(), hash.size());
}

bool pin_matches(std::string_view stored, std::string_view pin) {
    const auto parts = split_dollar(stored);
    if (parts.size() != 4 || parts[0] != scheme) {
        return false;
    }
    unsigned iterations = 0;
    const auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    if (error != std::errc{} || end != parts[1].data() + parts[1].size() || iterations == 0 ||
        iterations > 10000000) {
        return false;
    }
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    if (!from_hex(parts[2], salt) || !from_hex(parts[3], expected) || expected.size() != 32) {
        return false;
    }
    const auto actual = pbkdf2(pin, salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

std::string random_code() {
    const auto bytes = random_bytes(16);
    return to_hex(bytes.data(), bytes.size());
}

}  // namespace turnora::devserver
