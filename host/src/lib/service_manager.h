#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace turnora {

// The service manager that started the kiosk (systemd, through the socket
// named by NOTIFY_SOCKET), told that the kiosk is ready and still alive.
// The kiosk runs below the session's launcher and cage, never as the unit's
// main process, so WATCHDOG_PID is not required to be ours: the kiosk
// session's main process (kiosk-notify-relay) passes what it sends on.
class ServiceManager {
  public:
    // None when no service manager listens (started by hand, or by a unit of
    // another type).
    static std::optional<ServiceManager> from_environment();

    // Sends one notification ("READY=1", "WATCHDOG=1"); best effort.
    void notify(std::string_view state) const;

    // How often the manager wants to hear WATCHDOG=1 at the latest
    // (WATCHDOG_USEC); none when it keeps no watchdog.
    [[nodiscard]] std::optional<std::chrono::milliseconds> watchdog_interval() const {
        return watchdog_;
    }

  private:
    ServiceManager(std::string socket, std::optional<std::chrono::milliseconds> watchdog)
        : socket_(std::move(socket)), watchdog_(watchdog) {}

    std::string socket_;
    std::optional<std::chrono::milliseconds> watchdog_;
};

}  // namespace turnora
