#pragma once

#include <glib.h>

#include <chrono>
#include <memory>
#include <optional>

#include "common/log.h"
#include "health/health_monitor.h"
#include "health/page_heartbeat.h"
#include "lib/service_manager.h"

namespace turnora {

// The page reports on itself this often (web/src/kiosk/timing.ts).
inline constexpr std::chrono::seconds kPageHeartbeatPeriod{5};

// Tells the health record, and the service manager when one started the
// kiosk, that the kiosk is alive: on each tick of the main loop while the
// page answers (its reports keep coming). A page that hangs, or a main loop
// that stops, stops the heartbeat, so the record goes stale and the service
// manager's watchdog restarts the kiosk. The manager hears READY=1 once the
// page has first loaded.
class Liveness {
  public:
    // Ticks on the default main context from now until destroyed.
    Liveness(std::shared_ptr<health::HealthMonitor> monitor, std::optional<ServiceManager> manager,
             LogSink log);
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    ~Liveness();

    // The page has loaded (again).
    void page_loaded();

  private:
    static gboolean on_tick(gpointer self);
    void tick();

    std::shared_ptr<health::HealthMonitor> monitor_;
    std::optional<ServiceManager> manager_;
    LogSink log_;
    health::PageHeartbeat heartbeat_;
    bool page_loaded_ = false;
    bool silence_logged_ = false;
    guint timer_ = 0;
};

}  // namespace turnora
