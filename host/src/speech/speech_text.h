#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace turnora::speech {

// The longest text one `speak` call may carry, in characters (code points).
// A screen's heading with its choices is a few hundred.
inline constexpr std::size_t kMaxSpeechChars = 1000;

// The number of characters (code points) of a UTF-8 text.
std::size_t count_chars(std::string_view utf8);

// The text as the synthesiser gets it: control characters (line breaks, tabs,
// escapes) become spaces, so nothing in the text reads as a command.
std::string plain_speech_text(std::string_view utf8);

}  // namespace turnora::speech
