/*
 * Opens a connection to the CUPS scheduler with bounded waits and hands it over in an owner that
 * closes it. When connecting fails, unreachable_reason tries the same server again just to learn a
 * cause for the message, so the text describes that second attempt and the failure takes its time
 * as well.
 */
#include "platform/linux/cups_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace turnora::platform {

namespace {

// Why the scheduler cannot be reached, in the system's words: connects once
// more without the client library, whose clean-up overwrites errno.
std::string unreachable_reason(const char* server, int port) {
    if (server[0] == '/') {  // a domain socket, the usual local scheduler
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string_view path(server);
        // A path that exactly fills sun_path is refused too, since the ending zero needs a place.
        // That zero comes from the cleared structure, as copy adds none.
        if (path.size() >= sizeof(address.sun_path)) {
            return std::system_category().message(ENAMETOOLONG);
        }
        path.copy(address.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return std::system_category().message(errno);
        }
        const int connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        // Taken before close, which may change errno. If this attempt succeeds there is no error
        // to tell, and ECONNREFUSED stands in.
        const int reason = connected == 0 ? ECONNREFUSED : errno;
        ::close(fd);
        return std::system_category().message(reason);
    }
    const std::string port_text = std::to_string(port);
    http_addrlist_t* addresses = httpAddrGetList(server, AF_UNSPEC, port_text.c_str());
    // A failed lookup is described by the library's own text instead of errno.
    if (addresses == nullptr) {
        return cupsLastErrorString();
    }
    int socket_fd = -1;
    // Successful calls do not reset errno, so an old value would otherwise pass for the reason.
    errno = 0;
    const http_addrlist_t* connected = httpAddrConnect2(addresses, &socket_fd, 30000, nullptr);
    // Saved before the clean-up calls below can overwrite it.
    const int reason = errno != 0 ? errno : ECONNREFUSED;
    if (connected != nullptr) {
        httpAddrClose(nullptr, socket_fd);
    }
    httpAddrFreeList(addresses);
    return std::system_category().message(reason);
}

}  // namespace

Result<SchedulerConnection> connect_to_scheduler(std::chrono::milliseconds answer_bound) {
    SchedulerConnection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                          cupsEncryption(), 1,
                                          static_cast<int>(answer_bound.count()), nullptr));
    if (!http) {
        return Result<SchedulerConnection>::fail(std::string(cupsServer()) + ": " +
                                                 unreachable_reason(cupsServer(), ippPort()));
    }
    // Without a callback, a request that waits longer than this is abandoned.
    httpSetTimeout(http.get(), std::chrono::duration<double>(answer_bound).count(), nullptr,
                   nullptr);
    return Result<SchedulerConnection>::ok(std::move(http));
}

}  // namespace turnora::platform
