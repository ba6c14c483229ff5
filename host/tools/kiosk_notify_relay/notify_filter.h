#pragma once

#include <string>
#include <string_view>

namespace turnora::relay {

// What of one notification from the kiosk goes on to the service manager:
// its readiness, its watchdog pings, its status text and its stopping, one
// field a line as they came. Anything else (MAINPID=, WATCHDOG_USEC=,
// FDSTORE=, ...) is the unit's to decide and is dropped. Empty when nothing
// is left.
std::string relayed_fields(std::string_view message);

}  // namespace turnora::relay
