/*
 * Translates what the scheduler said about a queue or a job into the program's own reasons and
 * phases. Both functions first settle the outcomes in which there is no state to read, then
 * interpret the IPP values. They ask the scheduler nothing and keep nothing between calls.
 */
#include "platform/linux/cups_status.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/printer_reasons.h"

namespace turnora::platform {

namespace {

constexpr int kPrinterStopped = 5;  // IPP printer-state

// IPP printer-state-reasons (without their suffix) and what they mean here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kStateReasons{{
    {"media-empty", reason::media_empty},
    {"media-needed", reason::media_empty},
    {"media-low", reason::media_low},
    {"media-jam", reason::media_jam},
    {"cover-open", reason::cover_open},
    {"door-open", reason::cover_open},
    {"interlock-open", reason::cover_open},
    {"offline", reason::offline},
    {"shutdown", reason::offline},
    {"paused", reason::stopped},
}};

// Strips one suffix at most: "media-empty-error" gives "media-empty", and "paused" comes back
// whole. The result is a view into `keyword`, so it must not outlive that text.
std::string_view without_severity(std::string_view keyword) {
    for (const std::string_view suffix : {"-error", "-warning", "-report"}) {
        if (keyword.ends_with(suffix)) {
            return keyword.substr(0, keyword.size() - suffix.size());
        }
    }
    return keyword;
}

}  // namespace

// An empty result means that nothing known stands in the way. The queue's own state comes first,
// then the printer's reasons in the order given.
std::vector<std::string> cups_reasons(const QueueState& state) {
    switch (state.outcome) {
        case QueueState::Outcome::unreachable:
            return {std::string(reason::scheduler_unreachable)};
        case QueueState::Outcome::no_queue:
            return {std::string(reason::unknown_printer)};
        case QueueState::Outcome::no_default:
            return {std::string(reason::no_printer)};
        case QueueState::Outcome::found:
            break;
    }
    std::vector<std::string> reasons;
    // Keeps each reason once. A stopped queue that also reports "paused" yields a single
    // reason::stopped, and "media-empty" with "media-needed" a single reason::media_empty.
    const auto add = [&](std::string_view keyword) {
        if (std::find(reasons.begin(), reasons.end(), keyword) == reasons.end()) {
            reasons.emplace_back(keyword);
        }
    };
    if (state.printer_state == kPrinterStopped) {
        add(reason::stopped);
    }
    if (!state.accepting_jobs) {
        add(reason::not_accepting_jobs);
    }
    for (const std::string& ipp_reason : state.state_reasons) {
        const std::string_view bare = without_severity(ipp_reason);
        // A keyword missing from the table adds nothing, so "none" leaves the list as it is.
        for (const auto& [ipp, ours] : kStateReasons) {
            if (bare == ipp) {
                add(ours);
            }
        }
    }
    return reasons;
}

std::optional<JobPhase> job_phase(const JobLookup& lookup) {
    switch (lookup.outcome) {
        case JobLookup::Outcome::no_answer:
            // No answer is kept apart from JobPhase::gone: a silent scheduler says nothing about
            // whether the job still exists.
            return std::nullopt;
        case JobLookup::Outcome::unknown:
            return JobPhase::gone;
        case JobLookup::Outcome::found:
            break;
    }
    switch (lookup.state) {
        case 6:  // processing-stopped
            return JobPhase::stopped;
        case 7:
            return JobPhase::canceled;
        case 8:
            return JobPhase::aborted;
        case 9:
            return JobPhase::completed;
        // Any other number also lands here, so an unexpected state counts as a job still under
        // way.
        default:  // 3 pending, 4 pending-held, 5 processing
            return JobPhase::waiting;
    }
}

}  // namespace turnora::platform
