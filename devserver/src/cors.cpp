/*
 * Decides whether a page's origin may read the answers and builds the headers that say so.
 * origin_allowed tries the policy's exact list first and then, if the policy permits it, the
 * loopback forms; cors_headers returns an empty list for a refused origin.
 */
#include "cors.h"

#include <algorithm>
#include <array>

namespace turnora::devserver {

namespace {

bool is_port(std::string_view text) {
    // Five digits at most keep value within 99999, so it cannot overflow. A leading zero is
    // refused, and with it port 0.
    if (text.empty() || text.size() > 5 || text.front() == '0') {
        return false;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

bool is_loopback_origin(std::string_view origin) {
    constexpr std::array<std::string_view, 3> hosts = {"http://127.0.0.1", "http://localhost",
                                                       "http://[::1]"};
    for (const std::string_view host : hosts) {
        if (origin.substr(0, host.size()) != host) {
            continue;
        }
        const std::string_view rest = origin.substr(host.size());
        // What follows the host must be nothing or a whole port: ":1420" passes, while ".example"
        // is refused, so a longer host name that merely starts with localhost does not match.
        if (rest.empty() || (rest.front() == ':' && is_port(rest.substr(1)))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool origin_allowed(const CorsPolicy& policy, std::string_view origin) {
    if (origin.empty()) {
        return false;
    }
    if (std::find(policy.origins.begin(), policy.origins.end(), origin) != policy.origins.end()) {
        return true;
    }
    return policy.any_loopback_port && is_loopback_origin(origin);
}

HeaderList cors_headers(const CorsPolicy& policy, std::string_view origin, bool preflight) {
    if (!origin_allowed(policy, origin)) {
        return {};
    }
    HeaderList headers = {{"Access-Control-Allow-Origin", std::string(origin)}};
    if (preflight) {
        headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        headers.emplace_back("Access-Control-Allow-Headers", "Content-Type, Authorization");
        headers.emplace_back("Access-Control-Max-Age", "600");
    }
    return headers;
}

}  // namespace turnora::devserver
