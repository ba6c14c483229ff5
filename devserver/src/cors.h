#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace turnora::devserver {

// Which page origins may read the API's answers.
struct CorsPolicy {
    std::vector<std::string> origins;  // exact serialized origins, e.g. "http://localhost:1420"
    bool any_loopback_port = false;  // also http://127.0.0.1:N, http://localhost:N, http://[::1]:N
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

[[nodiscard]] bool origin_allowed(const CorsPolicy& policy, std::string_view origin);

// The Access-Control-* headers for a request from `origin` (empty when the
// request has no Origin header). Nothing for an origin that is not allowed.
// `preflight` adds the methods, headers and max-age of an OPTIONS answer.
[[nodiscard]] HeaderList cors_headers(const CorsPolicy& policy, std::string_view origin,
                                      bool preflight);

}  // namespace turnora::devserver
