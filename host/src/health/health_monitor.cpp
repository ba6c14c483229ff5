/*
 * Events update the one record under the mutex, and changed() then schedules a write unless one is
 * already waiting. The scheduled task runs write_now(), which makes the text from the latest
 * record under the lock but stores it with the lock released, so slow storage does not hold up new
 * events.
 */
#include "health/health_monitor.h"

#include <algorithm>
#include <utility>

namespace turnora::health {

std::shared_ptr<HealthMonitor> HealthMonitor::start(HealthRecord initial, Effects effects) {
    std::shared_ptr<HealthMonitor> monitor(
        new HealthMonitor(std::move(initial), std::move(effects)));
    // The first write is scheduled here and not in the constructor, where weak_from_this() would
    // still find no owner.
    std::unique_lock lock(monitor->mutex_);
    monitor->changed(lock);
    return monitor;
}

HealthMonitor::HealthMonitor(HealthRecord initial, Effects effects)
    : effects_(std::move(effects)), record_(std::move(initial)) {}

void HealthMonitor::page_reported(const model::HealthReport& report) {
    const Now now = effects_.now();
    std::unique_lock lock(mutex_);
    // Reports that leave the record as it was are counted too; only a changed record is worth a
    // write.
    ++page_reports_;
    const HealthRecord before = record_;
    apply_report(record_, report, now);
    if (record_ != before) {
        changed(lock);
    }
}

void HealthMonitor::ticket_printed(const Status& outcome) {
    const Now now = effects_.now();
    std::unique_lock lock(mutex_);
    apply_print_outcome(record_, outcome, now.at);
    changed(lock);
}

void HealthMonitor::printer_checked(const model::PrinterStatus& status) {
    const Now now = effects_.now();
    std::unique_lock lock(mutex_);
    apply_printer_status(record_, status, now.at);
    changed(lock);
}

void HealthMonitor::alive() {
    const Now now = effects_.now();
    std::unique_lock lock(mutex_);
    record_.alive_at = now.at;
    changed(lock);
}

std::uint64_t HealthMonitor::page_reports() const {
    const std::lock_guard lock(mutex_);
    return page_reports_;
}

void HealthMonitor::flush() {
    {
        const std::lock_guard lock(mutex_);
        if (!write_pending_) {
            return;
        }
    }
    write_now();
}

HealthRecord HealthMonitor::snapshot() const {
    const std::lock_guard lock(mutex_);
    return record_;
}

void HealthMonitor::changed(std::unique_lock<std::mutex>& lock) {
    if (write_pending_) {
        return;  // the pending write will carry this change too
    }
    write_pending_ = true;
    std::chrono::milliseconds delay{0};
    if (last_write_) {
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(effects_.now().at - *last_write_);
        // 300 ms after the last write the delay is 700 ms; after 5000 ms the negative rest becomes
        // 0. A clock set back cannot stretch it past the full interval.
        delay = std::clamp(kLeastWriteInterval - since, std::chrono::milliseconds{0},
                           kLeastWriteInterval);
    }
    // Released first, because a scheduler that runs the task at once would wait in write_now() for
    // this same mutex.
    lock.unlock();
    // The weak pointer lets the monitor be destroyed while a write waits; the task then does
    // nothing.
    effects_.schedule(delay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->write_now();
        }
    });
}

void HealthMonitor::write_now() {
    std::string text;
    {
        const std::lock_guard lock(mutex_);
        // Cleared before the text is made, so a change that arrives during the write schedules one
        // of its own.
        write_pending_ = false;
        last_write_ = effects_.now().at;
        // Invalid UTF-8 is replaced, where dump() would throw by default.
        text = to_json(record_).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    const Status written = effects_.write(text);
    const std::lock_guard lock(mutex_);
    if (!written && !write_failing_) {
        effects_.log.warning("[health] cannot write the health record: " + written.error());
    } else if (written && write_failing_) {
        effects_.log("[health] the health record is written again");
    }
    write_failing_ = !written;
}

}  // namespace turnora::health
