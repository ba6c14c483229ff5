#pragma once

#include <optional>
#include <string_view>

#include "platform/direct_printer.h"

namespace turnora::platform {

// Where a print queue's device can be asked whether it is there: the network
// printer behind the queue, at HOST:PORT.
struct DeviceProbe {
    DirectAddress address;  // a tcp address
    // A raw port (socket://), where an ESC/POS printer answers DLE EOT.
    bool raw_port = false;
    bool operator==(const DeviceProbe&) const = default;
};

// The probe for a queue's device URI: socket://HOST[:PORT] (9100 by default),
// ipp://, ipps://, http:// and https:// (631) and lpd:// (515), with any user
// part, path or query left aside. None for a device the kiosk cannot reach
// itself (usb://, serial:, parallel:, file:, a dnssd:// service name, ...)
// or a URI it cannot read. Pure.
std::optional<DeviceProbe> device_probe(std::string_view device_uri);

}  // namespace turnora::platform
