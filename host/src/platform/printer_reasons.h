#pragma once

#include <initializer_list>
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
// A job on the queue not finished a few seconds after it was sent (whoever
// sent it), or the last of the kiosk's own jobs that ended without printing
// (until a later one prints).
inline constexpr std::string_view jobs_waiting = "jobs-waiting";
inline constexpr std::string_view job_aborted = "job-aborted";
inline constexpr std::string_view job_canceled = "job-canceled";
inline constexpr std::string_view job_stopped = "job-stopped";
}  // namespace reason

// True for the reasons that keep a ticket from printing (media-empty,
// cover-open, media-jam, offline, stopped, not-accepting-jobs,
// unknown-printer, scheduler-unreachable, no-printer, jobs-waiting); false
// for those that only want a look (media-low, the last job's failure) and for
// words the kiosk does not know.
constexpr bool stops_printing(std::string_view keyword) {
    for (const std::string_view stopping :
         {reason::media_empty, reason::cover_open, reason::media_jam, reason::offline,
          reason::stopped, reason::not_accepting_jobs, reason::unknown_printer,
          reason::scheduler_unreachable, reason::no_printer, reason::jobs_waiting}) {
        if (keyword == stopping) {
            return true;
        }
    }
    return false;
}

// What a print system found out about one printer.
struct PrinterCondition {
    // The printer asked about, or the default destination's name when none
    // was named; empty when there is no default.
    std::string name;
    std::vector<std::string> reasons;  // keywords above; empty: nothing wrong

    bool operator==(const PrinterCondition&) const = default;
};

}  // namespace turnora::platform
