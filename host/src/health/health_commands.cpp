#include "health/health_commands.h"

#include <exception>
#include <string>
#include <utility>

namespace turnora::health {

void attach_health(bridge::CommandHandlers& handlers, std::shared_ptr<HealthMonitor> monitor) {
    handlers.print_ticket = [print = std::move(handlers.print_ticket), monitor](
                                const AppHandle& app, const bridge::PrintTicketPayload& payload) {
        try {
            Status outcome = print(app, payload);
            monitor->print_finished(outcome);
            return outcome;
        } catch (const std::exception& e) {
            monitor->print_finished(Status::fail(e.what()));
            throw;
        }
    };
    handlers.report_health = [monitor = std::move(monitor)](const bridge::HealthReport& report) {
        monitor->report(report);
        return ok_status();
    };
}

}  // namespace turnora::health
