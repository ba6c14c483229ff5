#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace turnora::platform {

// A receipt printer written to without a print system: a device file (a USB
// printer class device, /dev/usb/lpN) or a network printer's raw port
// (tcp://HOST:PORT, usually 9100).
struct DirectAddress {
    enum class Kind { device, tcp };
    Kind kind = Kind::device;
    std::string name;  // as the kiosk lists it
    std::string path;  // device
    std::string host;  // tcp: a host name, an IPv4 address, or an IPv6 address without brackets
    std::uint16_t port = 0;

    bool operator==(const DirectAddress&) const = default;
};

// True when `name` is meant as a direct printer (it starts with "/" or
// "tcp://"); every other name belongs to the print system.
bool looks_direct(std::string_view name);

// The printer `name` stands for. Accepted: /dev/usb/lpN (N of 1 to 3
// digits); tcp://HOST:PORT (HOST a host name, an IPv4 address or [IPv6],
// PORT 1 to 65535, nothing after it); and a device path under /dev/ that the
// operator named in `configured` (a serial printer, say). Anything else fails
// with the reason: a name that came from the page never opens another file.
Result<DirectAddress> direct_address(std::string_view name,
                                     std::span<const std::string> configured);

// The direct printers an operator's setting names, separated by commas or
// white space, in order, each once. Names that direct_address refuses (with
// the operator's own list as `configured`) are left out and reported in
// `refused`.
std::vector<std::string> direct_printer_list(std::string_view setting,
                                             std::vector<std::string>* refused = nullptr);

}  // namespace turnora::platform
