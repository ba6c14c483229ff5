#include "lib/liveness.h"

#include <algorithm>
#include <string>
#include <utility>

namespace turnora {
namespace {

using std::chrono::milliseconds;

// Each tick renews the heartbeat; a watchdog hears from the kiosk at least
// three times in its interval.
milliseconds tick_interval(const std::optional<ServiceManager>& manager) {
    milliseconds tick = kPageHeartbeatPeriod;
    if (manager && manager->watchdog_interval()) {
        tick = std::min(tick, std::max(*manager->watchdog_interval() / 3, milliseconds(250)));
    }
    return tick;
}

// A page silent this long hangs: two of its reports missed, and half the
// watchdog's interval at most when that is longer.
milliseconds page_silence_limit(const std::optional<ServiceManager>& manager) {
    milliseconds limit = 3 * kPageHeartbeatPeriod;
    if (manager && manager->watchdog_interval()) {
        limit = std::clamp(*manager->watchdog_interval() / 2,
                           milliseconds(2 * kPageHeartbeatPeriod), limit);
    }
    return limit;
}

}  // namespace

Liveness::Liveness(std::shared_ptr<health::HealthMonitor> monitor,
                   std::optional<ServiceManager> manager, LogSink log)
    : monitor_(std::move(monitor)),
      manager_(std::move(manager)),
      log_(std::move(log)),
      heartbeat_(page_silence_limit(manager_)) {
    timer_ = g_timeout_add(static_cast<guint>(tick_interval(manager_).count()), on_tick, this);
}

Liveness::~Liveness() {
    g_source_remove(timer_);
}

void Liveness::page_loaded() {
    if (!page_loaded_ && manager_) {
        manager_->notify("READY=1");
    }
    page_loaded_ = true;
    // A page loaded anew has its full time to make its first report.
    heartbeat_ = health::PageHeartbeat(page_silence_limit(manager_));
}

gboolean Liveness::on_tick(gpointer self) {
    static_cast<Liveness*>(self)->tick();
    return G_SOURCE_CONTINUE;
}

void Liveness::tick() {
    // Until the page first loads, the main loop turning is all there is to
    // hear; a page that never loads is the service manager's start timeout.
    const bool answering =
        heartbeat_.alive(monitor_->page_reports(), health::PageHeartbeat::Clock::now()) ||
        !page_loaded_;
    if (!answering) {
        if (!silence_logged_) {
            log_.error("[host] the page has not answered for " +
                       std::to_string(heartbeat_.silence().count() / 1000) +
                       " s; the kiosk no longer tells that it is alive");
            silence_logged_ = true;
        }
        return;
    }
    if (silence_logged_) {
        log_("[host] the page answers again");
        silence_logged_ = false;
    }
    monitor_->alive();
    if (manager_) {
        manager_->notify("WATCHDOG=1");
    }
}

}  // namespace turnora
