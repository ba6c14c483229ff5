#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace turnora::model {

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
    // The central server issued a ticket after the page had stopped waiting
    // for it: a number nobody holds.
    bool ticket_late = false;

    bool operator==(const HealthReport&) const = default;
};

inline constexpr std::size_t kMaxScreenNameBytes = 32;
inline constexpr std::size_t kMaxServerErrorBytes = 300;

}  // namespace turnora::model
