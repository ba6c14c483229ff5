#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace turnora::platform {

// Where a job the kiosk sent stands.
enum class JobPhase {
    waiting,    // pending, held or printing
    stopped,    // held up by a stopped queue
    canceled,   // ended without printing
    aborted,    // ended without printing
    completed,  // printed
    gone,       // the print system no longer knows it
};

// The jobs this kiosk sent and what became of them, per printer: the last job
// that failed, until a later one prints. Pure and bounded: at most `followed`
// jobs and as many printers' failures. Not thread-safe: its owner locks it.
class JobLedger {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    struct Limits {
        std::size_t followed = 32;
        // The first look at a job, and the longest gap between looks (each
        // gap doubles the one before).
        std::chrono::milliseconds first_look{500};
        std::chrono::milliseconds longest_gap{10'000};
    };

    explicit JobLedger(Limits limits) : limits_(limits) {}

    // Follows job `id` on `printer`. When that makes one job too many, the
    // oldest is no longer followed; its id is given back.
    std::optional<int> sent(int id, std::string printer, TimePoint now);

    // The jobs to look at now, and when the next one is due (none: no jobs).
    [[nodiscard]] std::vector<int> due(TimePoint now) const;
    [[nodiscard]] std::optional<TimePoint> next_look() const;

    // What a look at job `id` found. Gives the line to log when the job ended
    // without printing, was stopped, or printed after a failure.
    std::optional<std::string> observed(int id, JobPhase phase, TimePoint now);

    // The reasons (printer_reasons.h) the printer's jobs give: the last job
    // that did not print, unless a later one printed.
    [[nodiscard]] std::vector<std::string> reasons(std::string_view printer) const;

  private:
    struct Job {
        int id = 0;
        std::string printer;
        TimePoint next_look;
        std::chrono::milliseconds gap{};
        JobPhase phase = JobPhase::waiting;
    };
    struct Failure {
        std::string printer;
        int job = 0;
        JobPhase phase = JobPhase::aborted;
    };

    void remember_failure(const Job& job, JobPhase phase);

    Limits limits_;
    std::deque<Job> jobs_;          // oldest first
    std::deque<Failure> failures_;  // one per printer, most recent last
};

}  // namespace turnora::platform
