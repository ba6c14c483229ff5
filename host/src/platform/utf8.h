#pragma once

#include <string>
#include <string_view>

namespace turnora::platform {

// `bytes` read as UTF-8, each maximal invalid subsequence replaced by one
// U+FFFD (the Unicode "best practice" substitution). Valid input is returned
// unchanged. Never fails.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace turnora::platform
