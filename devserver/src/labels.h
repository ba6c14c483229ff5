#pragma once

#include <cstdint>
#include <string>

#include "clock.h"

namespace turnora::devserver {

// The ticket as the visitor knows it: "P" for a priority ticket, then the
// service's prefix letter, then the number with at least three digits
// ("A012", "PA003", "E1204").
std::string ticket_label(char prefix, bool priority, std::uint64_t number);

// RFC 3339 with whole seconds and the numeric offset: "2026-12-17T09:05:11-03:00".
// A zero offset is written "+00:00".
std::string rfc3339(const LocalTime& time);

// The local calendar day, "2026-12-17": tickets are numbered per unit and per this day.
std::string local_day(const LocalTime& time);

// Date and time for people, "17/12/2026 às 09:05".
std::string display_time(const LocalTime& time);

}  // namespace turnora::devserver
