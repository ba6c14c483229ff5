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

Result<VisitorLanguage> spoken_language(const std::optional<std::string>& code) {
    if (!code) {
        return Result<VisitorLanguage>::ok(VisitorLanguage::portuguese);
    }
    if (const auto language = visitor_language(*code)) {
        return Result<VisitorLanguage>::ok(*language);
    }
    // A code is a few letters: more of an unknown one would only fill the log.
    constexpr std::size_t kShownChars = 20;
    const std::string shown = plain_speech_text(std::string_view(*code).substr(0, kShownChars));
    return Result<VisitorLanguage>::fail("unknown language \"" + shown +
                                         (code->size() > kShownChars ? "…" : "") +
                                         "\": expected one of " + visitor_language_codes());
}

}  // namespace turnora::speech
