#pragma once

#include <string>
#include <string_view>

namespace turnora::bridge {

// `text` between double quotes, with `"` and `\` escaped by a backslash,
// \0 \t \n \r for those controls, other control characters as \u{1b}, and
// every other character (non-ASCII included) written as it is. Bytes that are
// not valid UTF-8 are written as \x{ff}. Used wherever a text is shown inside a
// log line or a failure reason.
std::string quote_text(std::string_view text);

}  // namespace turnora::bridge
