#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace turnora::health {

using TimePoint = std::chrono::system_clock::time_point;

// "2026-05-06T12:00:00.123Z": UTC, to the millisecond (the health record's form).
std::string utc_text(TimePoint at);

// Reads utc_text's form back ("YYYY-MM-DDTHH:MM:SS", optional ".mmm", "Z");
// none for anything else.
std::optional<TimePoint> parse_utc_text(std::string_view text);

// The local calendar day of `at`, "YYYY-MM-DD", in the process's time zone.
std::string local_day(TimePoint at);

// "YYYY-MM-DD HH:MM:SS" in the process's time zone, for people.
std::string local_time_text(TimePoint at);

}  // namespace turnora::health
