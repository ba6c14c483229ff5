/*
 * Runs one background loop that asks the scheduler about the print jobs given to follow() and logs
 * what the ledger makes of each answer. The ledger says when a job is next due, and the loop
 * sleeps until then or until it is woken. follow(), reasons() and the loop share the ledger under
 * one mutex, which the loop gives up while it waits or asks the scheduler.
 */
#include "platform/linux/cups_job_follower.h"

#include <optional>
#include <utility>

#include "platform/linux/cups_status.h"

namespace turnora::platform {

CupsJobFollower::CupsJobFollower(std::shared_ptr<CupsScheduler> scheduler, LogSink log,
                                 JobLedger::Limits limits, std::chrono::milliseconds look_bound)
    : scheduler_(std::move(scheduler)),
      log_(std::move(log)),
      look_bound_(look_bound),
      ledger_(limits),
      thread_([this] { run(); }) {}

CupsJobFollower::~CupsJobFollower() {
    {
        // Set under the mutex: otherwise the loop could test the flag, miss the change and then
        // sleep through the notification.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A look already in flight is waited out here, before the members it uses are destroyed.
    thread_.join();
}

void CupsJobFollower::follow(int job_id, std::string printer) {
    std::optional<int> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped = ledger_.sent(job_id, std::move(printer), JobLedger::Clock::now());
    }
    // Logged once the lock is released, so that the log sink cannot hold up the loop.
    if (dropped) {
        log_.warning("[print_ticket] too many unfinished jobs; no longer following job " +
                     std::to_string(*dropped));
    }
    wake_.notify_all();
}

std::vector<std::string> CupsJobFollower::reasons(std::string_view printer) {
    const std::lock_guard lock(mutex_);
    return ledger_.reasons(printer);
}

void CupsJobFollower::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::optional<JobLedger::TimePoint> next = ledger_.next_look();
        if (!next) {
            wake_.wait(lock);
            continue;
        }
        if (JobLedger::Clock::now() < *next) {
            wake_.wait_until(lock, *next);
            continue;
        }
        // The due ids are a list of their own, so follow() may change the ledger while the lock is
        // open below.
        const std::vector<int> due = ledger_.due(JobLedger::Clock::now());
        for (const int id : due) {
            // The scheduler is asked without the lock, so the command thread
            // never waits for it.
            lock.unlock();
            const std::optional<JobPhase> phase = job_phase(scheduler_->job_state(id, look_bound_));
            lock.lock();
            if (stopping_) {
                return;
            }
            // A look that gave no phase is entered as waiting, so it is not taken for the end of
            // the job.
            const std::optional<std::string> line =
                ledger_.observed(id, phase.value_or(JobPhase::waiting), JobLedger::Clock::now());
            if (line) {
                // A job that ended without printing is a failure to mend; a
                // stopped one waits for its queue; one that printed is news.
                const JobPhase seen = phase.value_or(JobPhase::waiting);
                log_.write(seen == JobPhase::aborted || seen == JobPhase::canceled ? LogLevel::error
                           : seen == JobPhase::stopped ? LogLevel::warning
                                                       : LogLevel::info,
                           *line);
            }
        }
    }
}

}  // namespace turnora::platform
