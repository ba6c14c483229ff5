/*
 * Opens direct printers as character devices or TCP connections and wraps either one in the same
 * link object. Both openers produce non-blocking descriptors, and the link's loops depend on that:
 * they try a read or write first and go to poll() only when the descriptor is not ready, so a
 * deadline can end the wait. The link owns its descriptor from construction to destruction. A
 * separate scan of /dev/usb offers device paths in numeric order.
 */
#include "platform/linux/posix_direct_ports.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/process.h"

namespace turnora::platform {

namespace {

std::string system_words(int error) {
    return std::system_category().message(error);
}

// Caps one poll at a minute so that the count fits poll()'s int. With 150,000 ms left, wait_for
// polls for 60,000 and then goes round again.
int poll_ms(std::chrono::milliseconds left) {
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
}

// Waits until `fd` is ready for `events` or `deadline` passes; false then.
bool wait_for(int fd, short events, const Deadline& deadline) {
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, poll_ms(deadline.remaining()));
        // An error or hang-up also counts as ready, and the caller's next read, write or SO_ERROR
        // query tells which it was.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0 && !deadline.passed()) {
            continue;  // a wait longer than one poll allows
        }
        return false;
    }
}

// Takes ownership of `fd`. The socket flag selects how bytes are written and whether end_job has a
// connection to finish.
class FdLink final : public DirectLink {
  public:
    FdLink(int fd, bool socket) : fd_(fd), socket_(socket) {}
    FdLink(const FdLink&) = delete;
    FdLink& operator=(const FdLink&) = delete;
    ~FdLink() override { ::close(fd_); }

    // Writes may be partial, so `done` marks where the next one starts: if 4,096 of 10,000 bytes
    // are taken, the next put offers the remaining 5,904. A failure can therefore leave the first
    // part already sent.
    Status write_all(std::span<const std::uint8_t> bytes, const Deadline& deadline) override {
        const auto start = Deadline::Clock::now();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = put(bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN) {
                return Status::fail(system_words(errno));
            }
            if (!wait_for(fd_, POLLOUT, deadline)) {
                // The text reports the time really spent here, because a Deadline may have been
                // running before this call.
                return Status::fail(timeout_text(
                    std::chrono::ceil<std::chrono::milliseconds>(Deadline::Clock::now() - start)));
            }
        }
        return ok_status();
    }

    void end_job(const Deadline& deadline) override {
        if (!socket_) {
            return;
        }
        ::shutdown(fd_, SHUT_WR);
        // After the write side is shut, the peer's own close shows that it reached the end of the
        // data. Reading until then also empties the receive buffer, since closing a socket with
        // unread bytes can reset the connection and lose data still on its way. The wait is the
        // smaller of two seconds and the time left: 500 ms left means 500 ms.
        const Deadline closing(std::min(deadline.remaining(), std::chrono::milliseconds(2'000)));
        std::array<std::uint8_t, 256> ignored{};
        while (wait_for(fd_, POLLIN, closing)) {
            const ssize_t n = ::read(fd_, ignored.data(), ignored.size());
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
    }

    std::optional<std::uint8_t> ask(StatusRequest request,
                                    std::chrono::milliseconds bound) override {
        // One deadline covers both sending the request and waiting for its answer. No answer in
        // time, a closed connection and an error all give nullopt, so the caller cannot tell them
        // apart.
        const Deadline deadline(bound);
        drain();
        const auto bytes = status_request_bytes(request);
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = put(bytes.data() + sent, bytes.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR &&
                       (errno != EAGAIN || !wait_for(fd_, POLLOUT, deadline))) {
                return std::nullopt;
            }
        }
        // Bytes that are not an answer (the end of something else) are skipped.
        while (wait_for(fd_, POLLIN, deadline)) {
            // Reading single bytes leaves whatever follows the answer in the descriptor, where the
            // next request's drain() removes it.
            std::uint8_t byte = 0;
            const ssize_t n = ::read(fd_, &byte, 1);
            if (n == 1 && is_status_answer(byte)) {
                return byte;
            }
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

  private:
    // A printer that resets its connection fails the write (EPIPE) instead of
    // ending the process with SIGPIPE.
    ssize_t put(const std::uint8_t* data, std::size_t size) const {
        // MSG_NOSIGNAL exists only for send(), which works only on sockets, so a device needs
        // write(). Both report through errno, which the callers check straight afterwards.
        return socket_ ? ::send(fd_, data, size, MSG_NOSIGNAL) : ::write(fd_, data, size);
    }

    // Forgets what came before the request (a late answer to an earlier one).
    void drain() {
        std::array<std::uint8_t, 256> stale{};
        // An empty non-blocking descriptor ends this at once with EAGAIN. The limit of 16 rounds,
        // 4,096 bytes at most, keeps a device that sends without pause from holding the caller
        // here.
        for (int rounds = 0; rounds < 16; ++rounds) {
            const ssize_t n = ::read(fd_, stale.data(), stale.size());
            if (n <= 0) {
                return;
            }
        }
    }

    int fd_;
    bool socket_;
};

Result<std::unique_ptr<DirectLink>> open_device(const DirectAddress& address) {
    using Opened = Result<std::unique_ptr<DirectLink>>;
    // O_NOCTTY keeps a serial line from becoming the host's controlling terminal, and O_NONBLOCK
    // keeps open() from waiting for a modem's carrier signal.
    const int fd = ::open(address.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Opened::fail(address.name + ": " + system_words(errno));
    }
    struct stat info {};
    // The path could also name a regular file or a disk, so it is refused before any byte is
    // written to it.
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        ::close(fd);
        return Opened::fail(address.name + ": não é um dispositivo de caracteres");
    }
    // A terminal (a serial printer) passes bytes unchanged only in raw mode.
    termios settings{};
    // tcgetattr fails on a device that is not a terminal, which then skips this step and is used
    // as it is.
    if (::tcgetattr(fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(fd, TCSANOW, &settings);
    }
    return Opened::ok(std::make_unique<FdLink>(fd, false));
}

Result<std::unique_ptr<DirectLink>> connect_tcp(const DirectAddress& address,
                                                std::chrono::milliseconds bound) {
    using Opened = Result<std::unique_ptr<DirectLink>>;
    // The deadline starts before the name lookup, so time spent resolving is taken from what is
    // left for connecting.
    const Deadline deadline(bound);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int failed = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
        failed != 0) {
        // getaddrinfo returns its own set of codes, which need gai_strerror rather than the errno
        // texts.
        return Opened::fail(address.name + ": " + ::gai_strerror(failed));
    }
    int last_error = ECONNREFUSED;
    // The addresses are tried in the resolver's order and share one deadline, so a silent first
    // address can use up the time of the others. The failure text names the error of the last
    // address tried.
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                at->ai_protocol);
        if (fd < 0) {
            last_error = errno;
            continue;
        }
        int error = 0;
        if (::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                // Writable only means that the attempt has finished, not that it succeeded. The
                // result is in SO_ERROR, which getsockopt stores in `error`, with 0 for a
                // connection made.
                error = wait_for(fd, POLLOUT, deadline) ? 0 : ETIMEDOUT;
                socklen_t length = sizeof(error);
                if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                    error = errno;
                }
            }
        }
        if (error == 0) {
            ::freeaddrinfo(found);
            // Without this option a short status request could be held back until earlier bytes
            // are acknowledged.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            return Opened::ok(std::make_unique<FdLink>(fd, true));
        }
        ::close(fd);
        last_error = error;
        if (deadline.passed()) {
            break;
        }
    }
    ::freeaddrinfo(found);
    return Opened::fail(address.name + ": " + system_words(last_error));
}

}  // namespace

Result<std::unique_ptr<DirectLink>> PosixDirectPorts::open(const DirectAddress& address,
                                                           std::chrono::milliseconds bound) {
    if (address.kind == DirectAddress::Kind::tcp) {
        return connect_tcp(address, bound);
    }
    return open_device(address);
}

std::vector<std::string> PosixDirectPorts::usb_printers() {
    std::vector<std::pair<int, std::string>> found;
    std::error_code error;
    // With the error_code overload, a missing /dev/usb gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/usb", error)) {
        const std::string file = entry.path().filename().string();
        // At most three digits may follow "lp", so the number is 999 at most and stoi cannot
        // overflow.
        if (file.size() > 2 && file.size() <= 5 && file.starts_with("lp") &&
            std::all_of(file.begin() + 2, file.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            found.emplace_back(std::stoi(file.substr(2)), "/dev/usb/" + file);
        }
    }
    // Sorting by number puts lp2 before lp10, which sorting by name would reverse.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [number, name] : found) {
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace turnora::platform
