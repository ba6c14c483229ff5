#include "platform/linux/cups_listing.h"

#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "common/json.h"

namespace turnora::platform {

namespace {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

class Dests {
  public:
    Dests() = default;
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
    ~Dests() { cupsFreeDests(count_, dests_); }

    int fetch(http_t* http) {
        count_ = cupsGetDests2(http, &dests_);
        return count_;
    }
    [[nodiscard]] std::span<const cups_dest_t> all() const {
        return {dests_, static_cast<std::size_t>(count_)};
    }

  private:
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

// Why the scheduler cannot be reached, in the system's words: connects once
// more without the client library, whose clean-up overwrites errno.
std::string unreachable_reason(const char* server, int port) {
    if (server[0] == '/') {  // a domain socket, the usual local scheduler
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string_view path(server);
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
        const int reason = connected == 0 ? ECONNREFUSED : errno;
        ::close(fd);
        return std::system_category().message(reason);
    }
    const std::string port_text = std::to_string(port);
    http_addrlist_t* addresses = httpAddrGetList(server, AF_UNSPEC, port_text.c_str());
    if (addresses == nullptr) {
        return cupsLastErrorString();
    }
    int socket_fd = -1;
    errno = 0;
    const http_addrlist_t* connected = httpAddrConnect2(addresses, &socket_fd, 30000, nullptr);
    const int reason = errno != 0 ? errno : ECONNREFUSED;
    if (connected != nullptr) {
        httpAddrClose(nullptr, socket_fd);
    }
    httpAddrFreeList(addresses);
    return std::system_category().message(reason);
}

}  // namespace

ListingRun CupsListingSource::run_listing() {
    ListingRun run;
    const std::unique_ptr<http_t, HttpClose> http(httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    if (!http) {
        run.start_error =
            std::string(cupsServer()) + ": " + unreachable_reason(cupsServer(), ippPort());
        return run;
    }
    run.started = true;

    Dests dests;
    if (dests.fetch(http.get()) == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        run.exit_status = 1;
        run.error = cupsLastErrorString();
        return run;
    }
    Json listing = Json::array();
    for (const cups_dest_t& dest : dests.all()) {
        std::string name = dest.name;
        if (dest.instance != nullptr) {
            name += '/';
            name += dest.instance;
        }
        listing.push_back(Json{{"Name", name}, {"Default", dest.is_default != 0}});
    }
    run.output = listing.dump(-1, ' ', false, Json::error_handler_t::replace);
    return run;
}

}  // namespace turnora::platform
