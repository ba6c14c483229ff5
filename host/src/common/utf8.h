#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace turnora::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// One decoded character and the number of bytes it took (1 to 4).
struct Decoded {
    char32_t code_point;
    std::size_t length;
    bool well_formed;  // false: an ill-formed sequence, read as U+FFFD
};

// Decodes the character at the start of `text` (which must not be empty).
// An ill-formed sequence gives U+FFFD and consumes its maximal valid prefix
// (at least one byte), so every byte of any input is consumed exactly once.
Decoded decode_one(std::string_view text);

// Calls `visit(char32_t)` for every character of `text`, in order.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const Decoded d = decode_one(text);
        visit(d.code_point);
        text.remove_prefix(d.length);
    }
}

// Appends `code_point` (a Unicode scalar value) to `out` in UTF-8.
void append(std::string& out, char32_t code_point);

// The number of characters in `text`, an ill-formed sequence counting as one
// U+FFFD as decode_one reads it.
std::size_t count(std::string_view text);

// `text` with every maximal ill-formed subsequence replaced by one U+FFFD
// (the Unicode "best practice" substitution); valid input is returned
// unchanged. Never fails.
std::string make_valid(std::string_view text);

}  // namespace turnora::utf8
