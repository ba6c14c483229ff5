#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace turnora::ticket {

// A wall-clock date and time in the kiosk's local time zone.
struct LocalDateTime {
    int year = 0;    // 0 to 9999 as written; a zone conversion may step one year outside
    int month = 0;   // 1 to 12
    int day = 0;     // 1 to the length of the month
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    int second = 0;  // 0 to 60 (60 only for a leap second)
    std::uint32_t nanosecond = 0;

    bool operator==(const LocalDateTime&) const = default;
};

// Reads a ticket's issue time. Accepted, first match wins, the whole text used:
//  1. RFC 3339 with an offset ("2024-05-01T14:05:09.5-03:00", separator T, t or
//     space, Z or z for UTC): converted to the local zone (TZ, as localtime_r).
//  2. "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DDTHH:MM:SS" and the latter with a point
//     and fraction digits: local wall-clock time, taken as written.
// Calendar fields must be real (month 1-12, day within its month, hour 0-23,
// minute 0-59, second 0-59, or 60 as a leap second). Anything else: nothing.
std::optional<LocalDateTime> parse_created_at(std::string_view text);

// "HH:MM", e.g. "09:05".
std::string format_time(const LocalDateTime& t);
// "DD/MM/YYYY HH:MM", e.g. "01/05/2024 09:05".
std::string format_date_time(const LocalDateTime& t);

}  // namespace turnora::ticket
