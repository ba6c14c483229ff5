#pragma once

#include <memory>

#include "bridge/command_handlers.h"
#include "health/health_monitor.h"

namespace turnora::health {

// Lets `monitor` see what it keeps a record of: `print_ticket`'s outcome
// (the handler is wrapped; it still answers as before) and the page's
// `report_health`.
void attach_health(bridge::CommandHandlers& handlers, std::shared_ptr<HealthMonitor> monitor);

}  // namespace turnora::health
