/*
 * Wraps the handler that prints tickets so its outcome also reaches the health monitor, and
 * installs the one that passes on the page's reports. `print_ticket` must be set before
 * attach_health() runs, since a later assignment would drop the wrapper. The closures share
 * ownership of the monitor, which therefore lives as long as they do.
 */
#include "health/health_commands.h"

#include <exception>
#include <string>
#include <utility>

namespace turnora::health {
namespace {

// `print` as before, with each outcome (a throw too) told to `monitor`.
template <typename... Args>
std::function<Status(Args...)> recording_outcome(std::function<Status(Args...)> print,
                                                 std::shared_ptr<HealthMonitor> monitor) {
    return [print = std::move(print), monitor = std::move(monitor)](Args... args) {
        try {
            Status outcome = print(std::forward<Args>(args)...);
            monitor->print_finished(outcome);
            return outcome;
        } catch (const std::exception& e) {
            monitor->print_finished(Status::fail(e.what()));
            // Rethrown so that the caller meets the same exception as without the wrapper.
            throw;
        }
    };
}

}  // namespace

void attach_health(bridge::CommandHandlers& handlers, std::shared_ptr<HealthMonitor> monitor) {
    handlers.print_ticket = recording_outcome(std::move(handlers.print_ticket), monitor);
    handlers.report_health = [monitor = std::move(monitor)](const bridge::HealthReport& report) {
        monitor->report(report);
        return ok_status();
    };
}

}  // namespace turnora::health
