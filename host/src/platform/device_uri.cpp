#include "platform/device_uri.h"

#include <array>
#include <string>
#include <utility>

namespace turnora::platform {

namespace {

struct Scheme {
    std::string_view name;
    std::string_view default_port;
    bool raw_port;
};

constexpr std::array kNetworkSchemes{
    Scheme{"socket", "9100", true}, Scheme{"ipp", "631", false},   Scheme{"ipps", "631", false},
    Scheme{"http", "631", false},   Scheme{"https", "631", false}, Scheme{"lpd", "515", false},
};

}  // namespace

std::optional<DeviceProbe> device_probe(std::string_view device_uri) {
    const std::size_t separator = device_uri.find("://");
    if (separator == std::string_view::npos) {
        // Covers forms without "//" after the scheme, such as "serial:/dev/ttyS0".
        return std::nullopt;
    }
    const std::string_view scheme_name = device_uri.substr(0, separator);
    const Scheme* scheme = nullptr;
    for (const Scheme& known : kNetworkSchemes) {
        if (known.name == scheme_name) {
            scheme = &known;
        }
    }
    if (scheme == nullptr) {
        return std::nullopt;
    }
    std::string_view authority = device_uri.substr(separator + 3);
    // The path is cut off before the search for "@", so an "@" inside a path is not mistaken for
    // the end of a user part.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    // A port is what follows the last colon, unless that colon is inside an
    // IPv6 address's brackets.
    const std::size_t colon = authority.rfind(':');
    const bool has_port = colon != std::string_view::npos &&
                          (authority.front() != '[' || authority.find(']') < colon);
    const std::string address = "tcp://" + std::string(authority) +
                                (has_port ? "" : ":" + std::string(scheme->default_port));
    Result<DirectAddress> parsed = direct_address(address, {});
    if (!parsed) {
        return std::nullopt;
    }
    return DeviceProbe{std::move(parsed).value(), scheme->raw_port};
}

}  // namespace turnora::platform
