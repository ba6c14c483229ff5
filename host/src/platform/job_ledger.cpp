/*
 * Keeps the timetable of looks at sent print jobs and remembers failures per printer. A job enters
 * through sent and appears in due when its time comes; observed then either sets its next look or
 * drops it. Failures are held apart from the jobs, so reasons can still report one after its job
 * has left the list. The caller supplies the time and the phase found, as nothing here asks the
 * print system.
 */
#include "platform/job_ledger.h"

#include <algorithm>

#include "platform/printer_reasons.h"

namespace turnora::platform {

namespace {

std::string_view phase_reason(JobPhase phase) {
    switch (phase) {
        case JobPhase::canceled:
            return reason::job_canceled;
        case JobPhase::stopped:
            return reason::job_stopped;
        // Of the phases that remember_failure is given, only aborted gets here.
        default:
            return reason::job_aborted;
    }
}

std::string job_words(int id, const std::string& printer) {
    return "[print_ticket] job " + std::to_string(id) + " on " + printer;
}

}  // namespace

std::optional<int> JobLedger::sent(int id, std::string printer, TimePoint now) {
    Job job;
    job.id = id;
    job.printer = std::move(printer);
    job.gap = limits_.first_look;
    job.next_look = now + limits_.first_look;
    jobs_.push_back(std::move(job));
    // One job was added, so dropping one restores the limit. A failure already remembered for the
    // dropped job stays.
    if (jobs_.size() > limits_.followed) {
        const int dropped = jobs_.front().id;
        jobs_.pop_front();
        return dropped;
    }
    return std::nullopt;
}

std::vector<int> JobLedger::due(TimePoint now) const {
    std::vector<int> ids;
    for (const Job& job : jobs_) {
        // Nothing is rescheduled here: an id stays due until observed is called for it.
        if (job.next_look <= now) {
            ids.push_back(job.id);
        }
    }
    return ids;
}

std::optional<JobLedger::TimePoint> JobLedger::next_look() const {
    std::optional<TimePoint> next;
    for (const Job& job : jobs_) {
        if (!next || job.next_look < *next) {
            next = job.next_look;
        }
    }
    return next;
}

void JobLedger::remember_failure(const Job& job, JobPhase phase) {
    // Erasing before adding keeps one failure per printer and moves it to the back, so the pop
    // below drops the one recorded longest ago.
    std::erase_if(failures_, [&](const Failure& f) { return f.printer == job.printer; });
    failures_.push_back({job.printer, job.id, phase});
    if (failures_.size() > limits_.followed) {
        failures_.pop_front();
    }
}

std::optional<std::string> JobLedger::observed(int id, JobPhase phase, TimePoint now) {
    const auto at =
        std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.id == id; });
    // The job may have been dropped by sent or have ended at an earlier look.
    if (at == jobs_.end()) {
        return std::nullopt;
    }
    Job& job = *at;
    std::optional<std::string> line;
    switch (phase) {
        case JobPhase::waiting:
        case JobPhase::stopped:
            // Only the change to stopped is logged and remembered, not each later look that finds
            // the same. Going back to waiting does not clear the failure; a completed job does.
            if (phase == JobPhase::stopped && job.phase != JobPhase::stopped) {
                remember_failure(job, phase);
                line = job_words(job.id, job.printer) + " stopped (its queue is stopped)";
            }
            job.phase = phase;
            // With the default limits the looks after the first come 1, 2, 4 and 8 seconds apart,
            // then every 10 seconds.
            job.gap = std::min(job.gap * 2, limits_.longest_gap);
            job.next_look = now + job.gap;
            return line;
        case JobPhase::canceled:
        case JobPhase::aborted:
            remember_failure(job, phase);
            line = job_words(job.id, job.printer) +
                   (phase == JobPhase::canceled ? " ended canceled" : " ended aborted");
            break;
        case JobPhase::completed: {
            // A job sent after the failed one (or the stopped one itself)
            // shows that the printer prints again.
            const auto failed = std::find_if(
                failures_.begin(), failures_.end(),
                [&](const Failure& f) { return f.printer == job.printer && f.job <= job.id; });
            // If job 12 failed, job 11 completing late finds no match and leaves the failure
            // standing, while job 13 clears it.
            if (failed != failures_.end()) {
                failures_.erase(failed);
                line = job_words(job.id, job.printer) + " printed; the printer prints again";
            }
            break;
        }
        case JobPhase::gone:
            break;
    }
    // `job` refers into the deque, so `line` has to be built before this erase.
    jobs_.erase(at);
    return line;
}

std::vector<std::string> JobLedger::reasons(std::string_view printer) const {
    std::vector<std::string> found;
    for (const Failure& failure : failures_) {
        if (failure.printer == printer) {
            found.emplace_back(phase_reason(failure.phase));
        }
    }
    return found;
}

}  // namespace turnora::platform
