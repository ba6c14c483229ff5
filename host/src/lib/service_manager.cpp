/*
 * Sends systemd notifications as datagrams on a Unix socket. from_environment checks that the
 * address fits into sun_path, and notify relies on that when it copies the address without a test
 * of its own.
 */
#include "lib/service_manager.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace turnora {

std::optional<ServiceManager> ServiceManager::from_environment() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read at start, before any thread
    const char* socket = std::getenv("NOTIFY_SOCKET");
    // Accepts a file path or an abstract name marked by @, short enough to leave room for a
    // closing zero.
    if (socket == nullptr || socket[0] == '\0' || (socket[0] != '/' && socket[0] != '@') ||
        std::strlen(socket) >= sizeof(sockaddr_un::sun_path)) {
        return std::nullopt;
    }
    std::optional<std::chrono::milliseconds> watchdog;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read at start, before any thread
    if (const char* usec = std::getenv("WATCHDOG_USEC"); usec != nullptr) {
        long long value = 0;
        const char* end = usec + std::strlen(usec);
        // Trailing text, zero and negative values leave the watchdog unset, and so does a number
        // too large, which leaves value at 0. 30000000 becomes 30000 ms.
        if (std::from_chars(usec, end, value).ptr == end && value > 0) {
            watchdog = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::microseconds(value));
        }
    }
    return ServiceManager(socket, watchdog);
}

void ServiceManager::notify(std::string_view state) const {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_.data(), socket_.size());
    if (address.sun_path[0] == '@') {
        address.sun_path[0] = '\0';  // an abstract socket
    }
    // Counts only the bytes of the name: in an abstract address trailing zeros would belong to the
    // name and make it a different one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size());
    ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&address), length);
    ::close(fd);
}

}  // namespace turnora
