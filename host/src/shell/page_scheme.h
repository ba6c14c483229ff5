#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/webkit_compat.h"

namespace turnora::shell {

// One answer to a request of the page origin.
struct PageResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
    std::string body;
};

// Answers a request of the page origin; `target` is what follows the origin in
// the request's address (path, query). Runs on the main thread; must not throw.
using PageFileServer = std::function<PageResponse(std::string_view target)>;

// Registers the page scheme on `context`: secure, CORS-enabled, answered by
// `server` for the page host only. `server` must outlive `context`.
void register_page_scheme(WebKitWebContext* context, const PageFileServer* server);

}  // namespace turnora::shell
