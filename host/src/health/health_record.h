#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "health/time_text.h"
#include "model/health_report.h"
#include "model/printer_status.h"

namespace turnora::health {

// Something that went wrong, when and in its own words.
struct Failure {
    TimePoint at;
    std::string text;
    bool operator==(const Failure&) const = default;
};

// The receipt printer as the printing service last saw it.
struct PrinterHealth {
    std::string name;
    std::string state;  // "ready", "warning" or "unavailable"
    std::vector<std::string> reasons;
    std::string message;
    TimePoint checked_at;
    bool operator==(const PrinterHealth&) const = default;
};

// How the kiosk is, as the host keeps it and writes it to health.json.
struct HealthRecord {
    std::string version;
    std::int64_t pid = 0;
    TimePoint started_at;
    // When the host's main loop last turned with its page answering: a
    // record that stops being renewed is a frozen kiosk's.
    TimePoint alive_at;
    std::string screen;  // empty: the page has not said yet
    std::optional<TimePoint> screen_since;
    std::optional<TimePoint> server_last_success;
    std::optional<Failure> server_last_failure;
    std::string tickets_day;  // the local day that tickets_today counts
    std::uint64_t tickets_today = 0;
    std::uint64_t tickets_since_start = 0;
    std::optional<TimePoint> print_last_success;
    std::optional<Failure> print_last_failure;
    // Tickets the central server issued after the page had stopped waiting
    // for them: numbers that nobody holds.
    std::uint64_t tickets_late = 0;
    std::optional<PrinterHealth> printer;  // none until the printer has been checked
    bool operator==(const HealthRecord&) const = default;
};

// A moment as the record needs it: the time and the local day it falls on.
struct Now {
    TimePoint at;
    std::string day;  // YYYY-MM-DD, local
};

// The page's report applied to the record. A new screen name starts its
// `screen_since`; the same name again changes nothing.
void apply_report(HealthRecord& record, const model::HealthReport& report, const Now& now);

// A print_ticket outcome: success, or failure with its text.
void apply_print_outcome(HealthRecord& record, const Status& outcome, TimePoint at);

// A printer's status as found at `at`: the record holds the last one found.
void apply_printer_status(HealthRecord& record, const model::PrinterStatus& status, TimePoint at);

// The tickets issued on `day`: the record's count when it counts that day, else 0.
std::uint64_t tickets_on(const HealthRecord& record, const std::string& day);

// The record as health.json holds it, and back. Reading fails with a text
// naming the first field that is missing or of the wrong form.
Json to_json(const HealthRecord& record);
Result<HealthRecord> health_record_from_json(const Json& json);

}  // namespace turnora::health
