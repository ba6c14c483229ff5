#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "health/health_record.h"

namespace turnora::health {

// A loading screen, or a page that has not reported yet, is part of a normal
// start or load for this long; after that it is a problem.
inline constexpr std::chrono::seconds kSettlingTime{60};

// A running kiosk renews its record's heartbeat every few seconds while its
// main loop turns and its page answers; one this old is a frozen kiosk's.
inline constexpr std::chrono::seconds kHeartbeatLimit{20};

// What `turnora-ctl status` found on this machine.
struct StatusFacts {
    bool running = false;                // a kiosk holds the lock in the state folder
    std::optional<HealthRecord> record;  // the last record written, when readable
    std::string record_error;            // why there is no record (empty: none written)
    Now now;
};

// The verdict. A kiosk is healthy when it runs, its record is readable and
// its heartbeat recent, it shows a screen that serves visitors (the attract loop, welcome, service
// or priority choice, ticket issued; loading and a silent page only while settling), its last
// request to the central server and its last print did not fail, and its printer, when checked, is
// not unavailable.
struct Verdict {
    enum class Kind { healthy, unhealthy, not_running };
    Kind kind = Kind::not_running;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
};

Verdict judge(const StatusFacts& facts);

// 0 healthy, 1 unhealthy, 3 not running.
int exit_status(const Verdict& verdict);

// For a person: a headline, the problems, then the record's details.
std::string status_text(const StatusFacts& facts, const Verdict& verdict);

// For tools: {"running", "healthy", "problems", "warnings", "tickets_today", "record"}.
std::string status_json(const StatusFacts& facts, const Verdict& verdict);

// Prometheus text exposition, for the node exporter's text-file collector.
std::string status_prometheus(const StatusFacts& facts, const Verdict& verdict);

}  // namespace turnora::health
