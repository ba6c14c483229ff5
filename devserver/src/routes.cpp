#include "routes.h"

#include <vector>

namespace turnora::devserver {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view path_of(std::string_view target) {
    return target.substr(0, target.find('?'));
}

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> segments;
    if (path.empty() || path.front() != '/') {
        return segments;
    }
    path.remove_prefix(1);
    while (true) {
        const auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return segments;
}

}  // namespace

std::optional<std::string> decode_segment(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        if (i + 2 >= raw.size()) {
            return std::nullopt;
        }
        const int high = hex_value(raw[i + 1]);
        const int low = hex_value(raw[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

Result<Route> route_for(std::string_view target) {
    const auto segments = split_path(path_of(target));
    const auto with_segment = [](Resource resource, std::string_view raw) {
        auto decoded = decode_segment(raw);
        if (!decoded) {
            return Result<Route>::fail("the path is not correctly percent-encoded");
        }
        if (decoded->empty()) {
            return Result<Route>::ok(Route{});
        }
        return Result<Route>::ok(Route{resource, std::move(*decoded)});
    };
    const auto is = [&](std::initializer_list<std::string_view> expected) {
        if (segments.size() != expected.size()) {
            return false;
        }
        std::size_t i = 0;
        for (const std::string_view e : expected) {
            if (!e.empty() && segments[i] != e) {
                return false;
            }
            ++i;
        }
        return true;
    };
    // An empty string in a pattern stands for the one variable segment.
    if (is({"api", "totem", ""})) {
        return with_segment(Resource::totem, segments[2]);
    }
    if (is({"api", "devices", "", "pin", "verify"})) {
        return with_segment(Resource::pin_verify, segments[2]);
    }
    if (is({"api", "tickets"})) {
        return Result<Route>::ok(Route{Resource::tickets, {}});
    }
    if (is({"api", "dev", "call-next"})) {
        return Result<Route>::ok(Route{Resource::call_next, {}});
    }
    if (is({"api", "dev", "services"})) {
        return Result<Route>::ok(Route{Resource::dev_services, {}});
    }
    if (is({"t", ""})) {
        return with_segment(Resource::tracking_page, segments[1]);
    }
    if (is({"__faults"})) {
        return Result<Route>::ok(Route{Resource::faults, {}});
    }
    return Result<Route>::ok(Route{});
}

std::string loggable_target(std::string_view target) {
    const auto route = route_for(target);
    if (!route) {
        return "(badly encoded path)";
    }
    switch (route.value().resource) {
        case Resource::totem:
            return "/api/totem/{token}";
        case Resource::pin_verify:
            return "/api/devices/{token}/pin/verify";
        case Resource::tracking_page:
            return "/t/{code}";
        case Resource::unknown:
            // A mistyped kiosk path may still carry a token.
            for (const std::string_view prefix : {"/api/totem/", "/api/devices/", "/t/"}) {
                if (path_of(target).starts_with(prefix)) {
                    return std::string(prefix) + "... (unknown path)";
                }
            }
            break;
        default:
            break;
    }
    return std::string(path_of(target));
}

bool is_api_path(std::string_view target) {
    const std::string_view path = path_of(target);
    return path == "/api" || path.substr(0, 5) == "/api/";
}

}  // namespace turnora::devserver
