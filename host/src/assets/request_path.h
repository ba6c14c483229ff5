#pragma once

#include <string>
#include <string_view>

namespace turnora::assets {

// A request path reduced to what the table is searched with.
struct RequestPath {
    std::string path;  // decoded, without its leading "/" ("index.html" for the root)
    std::string key;   // "/" + the non-empty components of `path`, "/" or "\" separated
};

// `request` is the path of a request URL, possibly followed by "?query" and
// "#fragment", still percent-encoded. Drops query and fragment, one trailing
// "/", percent-decodes (bytes that are not UTF-8 become U+FFFD) and forms the
// key. Never fails.
RequestPath normalise_request_path(std::string_view request);

}  // namespace turnora::assets
