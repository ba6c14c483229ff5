#pragma once

#include <memory>
#include <optional>

#include "common/log.h"
#include "health/health_monitor.h"
#include "health/state_files.h"

namespace turnora {

// The running kiosk's health in its state folder: the lock that tells
// `turnora-ctl status` a kiosk runs, and the monitor that keeps health.json.
// Keep it for the life of the process.
struct KioskHealth {
    std::optional<health::KioskLock> lock;
    std::shared_ptr<health::HealthMonitor> monitor;
};

// Takes the lock and starts the record (written on the default main
// context). Without a usable state folder, or with another kiosk of this
// user holding the lock, the kiosk runs all the same and says so once; its
// monitor then keeps the record without writing it.
KioskHealth start_kiosk_health(const LogSink& log);

}  // namespace turnora
