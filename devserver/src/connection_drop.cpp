/*
 * Finds one of the process's own TCP sockets by its two ports and shuts it down. drop_connection
 * walks the descriptor numbers listed in /proc/self/fd, is_connection tests them one after
 * another, and port_of reads a port for either IP family. The first match ends the walk.
 */
#include "connection_drop.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <charconv>
#include <memory>
#include <string_view>

namespace turnora::devserver {

namespace {

int port_of(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    // No real port is -1, so a socket of another family, such as a Unix one, does not match.
    return -1;
}

bool is_connection(int fd, int local_port, int peer_port) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return false;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    // A listening socket shares the server's local port but has no peer, so getpeername fails and
    // it is passed over.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
        return false;
    }
    return port_of(local) == local_port && port_of(peer) == peer_port;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool drop_connection(int local_port, int peer_port) {
    // The HTTP library does not hand its socket to request handlers, so the
    // connection is found among the process's descriptors by its two ports.
    const std::unique_ptr<DIR, DirCloser> fds(opendir("/proc/self/fd"));
    if (!fds) {
        return false;
    }
    while (const dirent* entry = readdir(fds.get())) {
        const std::string_view name = entry->d_name;
        int fd = -1;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // Skips "." and "..", which are not numbers, and the descriptor that this directory walk
        // itself holds open.
        if (error != std::errc{} || end != name.data() + name.size() || fd == dirfd(fds.get())) {
            continue;
        }
        if (is_connection(fd, local_port, peer_port)) {
            return shutdown(fd, SHUT_RDWR) == 0;
        }
    }
    return false;
}

}  // namespace turnora::devserver
