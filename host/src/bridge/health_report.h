#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace turnora::bridge {

// What the page tells the host about itself through `report_health`: only it
// knows which screen shows, how its requests to the central server went and
// when it issued a ticket. Every field is optional; a report changes only
// what it names.
struct HealthReport {
    // The screen now shown: 1 to 32 of a-z, 0-9, "-" and "_".
    std::optional<std::string> screen;
    // A request to the central server has just succeeded.
    bool server_ok = false;
    // A request to the central server has just failed, with this text (1 to 300 bytes).
    std::optional<std::string> server_error;
    // A ticket has just been issued to a visitor.
    bool ticket_issued = false;
};

inline constexpr std::size_t kMaxScreenNameBytes = 32;
inline constexpr std::size_t kMaxServerErrorBytes = 300;

// Decodes the whole argument object of `report_health`. Unknown keys, values
// of the wrong type or size, and `server_ok` together with `server_error` are
// refused with the full "invalid args `key` for command `report_health`: ..."
// text. Arguments that are not an object hold no keys (an empty report).
Result<HealthReport> decode_health_report(const Json& args);

}  // namespace turnora::bridge
