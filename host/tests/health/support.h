#pragma once

#include <chrono>

#include "health/health_record.h"

namespace turnora::health::testing {

using namespace std::chrono_literals;

// 2026-05-06 12:00:00 UTC; the tests run with TZ=UTC.
inline TimePoint noon() {
    return TimePoint(std::chrono::sys_days{std::chrono::year{2026} / 5 / 6}) + 12h;
}

inline Now at(std::chrono::milliseconds after_noon, const char* day = "2026-05-06") {
    return {noon() + after_noon, day};
}

// A kiosk that started at noon and has served since: attract loop, a
// successful load and print, three tickets today.
inline HealthRecord serving_record() {
    HealthRecord r;
    r.version = "1.0.1";
    r.pid = 4242;
    r.started_at = noon();
    r.screen = "attract";
    r.screen_since = noon() + 5s;
    r.server_last_success = noon() + 4s;
    r.tickets_day = "2026-05-06";
    r.tickets_today = 3;
    r.tickets_since_start = 3;
    r.print_last_success = noon() + 3min;
    return r;
}

}  // namespace turnora::health::testing
