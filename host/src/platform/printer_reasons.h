#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace turnora::platform {

// Why a printer may not print, as lower-case keywords: IPP's printer-state
// reasons where IPP has one, our own words otherwise. Print systems report
// these; printing/printer_status decides what they add up to.
namespace reason {
// The printer itself (IPP printer-state-reasons, or its own real-time status).
inline constexpr std::string_view media_empty = "media-empty";
inline constexpr std::string_view media_low = "media-low";
inline constexpr std::string_view cover_open = "cover-open";
inline constexpr std::string_view media_jam = "media-jam";
inline constexpr std::string_view offline = "offline";
// The queue in the print system.
inline constexpr std::string_view stopped = "stopped";
inline constexpr std::string_view not_accepting_jobs = "not-accepting-jobs";
inline constexpr std::string_view unknown_printer = "unknown-printer";
inline constexpr std::string_view scheduler_unreachable = "scheduler-unreachable";
// Nothing chosen and no default destination.
inline constexpr std::string_view no_printer = "no-printer";
// The kiosk's own jobs: one not finished after a while, or the last one that
// ended without printing (until a later one prints).
inline constexpr std::string_view jobs_waiting = "jobs-waiting";
inline constexpr std::string_view job_aborted = "job-aborted";
inline constexpr std::string_view job_canceled = "job-canceled";
inline constexpr std::string_view job_stopped = "job-stopped";
}  // namespace reason

// What a print system found out about one printer.
struct PrinterCondition {
    // The printer asked about, or the default destination's name when none
    // was named; empty when there is no default.
    std::string name;
    std::vector<std::string> reasons;  // keywords above; empty: nothing wrong

    bool operator==(const PrinterCondition&) const = default;
};

}  // namespace turnora::platform
