#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace turnora {

// `text` between double quotes, with `"` and `\` escaped by a backslash,
// \0 \t \n \r for those controls, other control characters as \u{1b}, and
// every other character (non-ASCII included) written as it is. Bytes that are
// not valid UTF-8 are written as \x{ff}. Used wherever a text is shown inside a
// log line or a failure reason.
std::string quote_text(std::string_view text);

// `text` as quote_text writes it, without the quotes and with `"` and `\`
// left as they are: a text of someone else's (the page's) on one log line,
// no byte of it a control character.
std::string unquoted_text(std::string_view text);

// The most bytes of one text that a log line repeats: names and addresses
// fit whole; a text of any size from the page or the central server does not
// make a log line of that size.
inline constexpr std::size_t kMostLoggedBytes = 256;

// The part of `text` a log line shows: all of it up to kMostLoggedBytes, else
// its first bytes up to the last character boundary within that many.
std::string_view logged_part(std::string_view text);

// What follows the shown part: "" for a whole text, else
// "…(truncated, N bytes)" with N the whole text's length.
std::string truncation_note(std::string_view text);

}  // namespace turnora
