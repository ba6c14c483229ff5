#pragma once

#include <string_view>

namespace turnora::shell {

// The page's private origin. It never changes between builds or runs: the
// page's Web Storage is keyed by it.
inline constexpr std::string_view kPageScheme = "turnora";
inline constexpr std::string_view kPageHost = "totem.localhost";
inline constexpr std::string_view kPageOrigin = "turnora://totem.localhost";
inline constexpr std::string_view kPageUrl = "turnora://totem.localhost/index.html";

}  // namespace turnora::shell
