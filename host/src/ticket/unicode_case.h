#pragma once

#include <string>
#include <string_view>

namespace turnora::ticket {

// Lower and upper case of UTF-8 `text` by the full Unicode case mapping
// ("ß" upper-cases to "SS"). Ill-formed sequences become U+FFFD first;
// NUL characters are kept in place.
std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);

}  // namespace turnora::ticket
