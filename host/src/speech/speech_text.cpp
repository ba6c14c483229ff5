#include "speech/speech_text.h"

namespace turnora::speech {

std::size_t count_chars(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Every code point has exactly one byte that is not a continuation byte.
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
            ++count;
        }
    }
    return count;
}

std::string plain_speech_text(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20U || byte == 0x7FU ? ' ' : c);
    }
    return out;
}

}  // namespace turnora::speech
