#pragma once

#include <string>
#include <string_view>

#include "assets/table.h"

namespace turnora::assets {

// What the host answers a file request with. The caller adds the header
// Access-Control-Allow-Origin with the page origin; no content-security
// policy is sent.
struct Response {
    int status = 200;          // 200, or 500 when not even "/index.html" exists
    std::string content_type;  // also to be sent as the Content-Type header
    std::string body;          // the file's bytes, unchanged
};

// Answers the request for `request` (a URL path, possibly with "?query" and
// "#fragment", still percent-encoded) from `table`. A path that names no file
// tries key + ".html", key + "/index.html", then "/index.html", so every path
// of the page origin serves the page. Never fails: a missing page gives
// status 500, "text/plain", "asset not found: " + the normalised key.
Response serve(const Table& table, std::string_view request);

}  // namespace turnora::assets
