#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace turnora::devserver {

enum class Resource {
    totem,          // /api/totem/{token}
    pin_verify,     // /api/devices/{token}/pin/verify
    tickets,        // /api/tickets
    call_next,      // /api/dev/call-next
    dev_services,   // /api/dev/services
    tracking_page,  // /t/{code}
    faults,         // /__faults
    unknown,
};

struct Route {
    Resource resource = Resource::unknown;
    std::string segment;  // the decoded {token} or {code}; empty otherwise
};

// Percent-decodes one path segment ("%2F" stays inside the segment as "/").
// None when a "%" is not followed by two hex digits or the result holds a NUL.
[[nodiscard]] std::optional<std::string> decode_segment(std::string_view raw);

// Finds the resource from the request target as it came on the wire (path
// still percent-encoded, optional "?query"). Fails on a broken percent-encoding.
[[nodiscard]] Result<Route> route_for(std::string_view target);

// The target as it may be logged: a token or tracking code in the path becomes
// "{token}" or "{code}", and the query is left out.
[[nodiscard]] std::string loggable_target(std::string_view target);

// True when the path (without the query) is one of the JSON API's (/api/...).
[[nodiscard]] bool is_api_path(std::string_view target);

}  // namespace turnora::devserver
