#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/visitor_language.h"

namespace turnora::speech {

// The longest text one `speak` call may carry, in characters (code points).
// A screen's heading with its choices is a few hundred.
inline constexpr std::size_t kMaxSpeechChars = 1000;

// The number of characters (code points) of a UTF-8 text.
std::size_t count_chars(std::string_view utf8);

// The text as the synthesiser gets it: control characters (line breaks, tabs,
// escapes) become spaces, so nothing in the text reads as a command.
std::string plain_speech_text(std::string_view utf8);

// The language a text is to be read in, from the code the page passes:
// Portuguese when none is given, a failure naming the code for an unknown one.
Result<VisitorLanguage> spoken_language(const std::optional<std::string>& code);

}  // namespace turnora::speech
