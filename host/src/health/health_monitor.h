#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/log.h"
#include "common/result.h"
#include "health/health_record.h"
#include "model/health_events.h"

namespace turnora::health {

// Writes fall this far apart at least; changes in between go out together.
inline constexpr std::chrono::milliseconds kLeastWriteInterval{1000};

// Keeps the kiosk's one health record from what the services tell it, and has
// it written whenever it changes, at most once per kLeastWriteInterval. Safe
// from any thread: the page's reports and the printing outcomes come from
// different ones.
class HealthMonitor final : public model::HealthEvents,
                            public std::enable_shared_from_this<HealthMonitor> {
  public:
    struct Effects {
        std::function<Now()> now;
        // Runs `task` once after `delay`, on some thread; the monitor never
        // runs two writes at once as long as the tasks run one at a time.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> task)> schedule;
        // Stores the record's text (health.json).
        std::function<Status(const std::string& text)> write;
        LogSink log;
    };

    // The record starts as `initial` and is written at the first chance.
    static std::shared_ptr<HealthMonitor> start(HealthRecord initial, Effects effects);

    void printer_checked(const model::PrinterStatus& status) override;
    void ticket_printed(const Status& outcome) override;
    void page_reported(const model::HealthReport& report) override;

    // The host's main loop turned with its page answering: renews the
    // record's heartbeat.
    void alive();
    // How many reports the page has made so far: while this grows, the page
    // answers.
    [[nodiscard]] std::uint64_t page_reports() const;

    // Writes a change still waiting for its turn now (the kiosk is closing).
    void flush();

    [[nodiscard]] HealthRecord snapshot() const;

  private:
    HealthMonitor(HealthRecord initial, Effects effects);
    // With mutex_ held: has a write scheduled unless one is already pending.
    void changed(std::unique_lock<std::mutex>& lock);
    void write_now();

    Effects effects_;
    mutable std::mutex mutex_;
    HealthRecord record_;
    std::uint64_t page_reports_ = 0;
    bool write_pending_ = false;
    std::optional<TimePoint> last_write_;
    bool write_failing_ = false;  // one log line per streak of failed writes
};

}  // namespace turnora::health
