/*
 * Looks up the normalised key and its fallbacks in turn and answers with the first file found.
 * "/docs" tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html".
 */
#include "assets/serve.h"

#include <array>

#include "assets/content_type.h"
#include "assets/request_path.h"

namespace turnora::assets {

Response serve(const Table& table, std::string_view request) {
    const RequestPath requested = normalise_request_path(request);
    const std::array<std::string, 4> candidates{
        requested.key,
        requested.key + ".html",
        requested.key + "/index.html",
        "/index.html",
    };
    for (const std::string& candidate : candidates) {
        const Entry* entry = table.find(candidate);
        if (entry == nullptr) {
            continue;
        }
        auto bytes = contents(*entry);
        // A file that is found but cannot be unpacked ends the search: the error is sent, not the
        // next candidate.
        if (!bytes) {
            return Response{500, "text/plain", bytes.error()};
        }
        return Response{200, std::string(content_type(requested.path, entry->sniffed_type)),
                        std::move(bytes).value()};
    }
    return Response{500, "text/plain", "asset not found: " + requested.key};
}

}  // namespace turnora::assets
