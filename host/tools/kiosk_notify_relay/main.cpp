// kiosk-notify-relay: the kiosk session's main process, which passes the
// kiosk's readiness and watchdog pings on to systemd.
//
//   kiosk-notify-relay SOCKET COMMAND [ARGS...]
//
// The session logs in through PAM, and pam_systemd moves its processes into
// logind's session scope, outside the unit's control group. systemd takes a
// notification only from a process of the unit's group or from its main
// process, so the kiosk (below the session's launcher and cage) cannot reach
// it. The relay is that main process: it listens on SOCKET (in the session's
// runtime folder, where the kiosk can reach), runs COMMAND with
// NOTIFY_SOCKET=SOCKET, and sends what the kiosk says on, as its own, to the
// socket systemd gave it. Only READY=1, STOPPING=1, WATCHDOG=1 and STATUS=
// pass: the main process, the watchdog's interval and the rest are the unit's
// to decide.
//
// Without NOTIFY_SOCKET there is nobody to tell, and COMMAND runs in the
// relay's place. SIGTERM, SIGINT and SIGHUP go on to COMMAND; the relay ends
// when COMMAND ends, in the same way (its exit status, or its signal).
#include <poll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "notify_filter.h"

namespace {

constexpr const char* kUsage = "usage: kiosk-notify-relay SOCKET COMMAND [ARGS...]\n";
// systemd reads notifications of up to this size.
constexpr std::size_t kLargestMessage = 4096;
constexpr std::array<int, 3> kPassedOnSignals = {SIGTERM, SIGINT, SIGHUP};

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

void say(const std::string& text) {
    const std::string line = "kiosk-notify-relay: " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

// A socket address for PATH; "@NAME" is an abstract one, as systemd writes it.
std::optional<std::pair<sockaddr_un, socklen_t>> address_of(std::string_view path) {
    sockaddr_un address{};
    if (path.empty() || (path[0] != '/' && path[0] != '@') ||
        path.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (address.sun_path[0] == '@') {
        address.sun_path[0] = '\0';
    }
    return std::pair{address,
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size())};
}

// The socket the kiosk sends to, made afresh at PATH.
std::optional<int> listen_at(const std::string& path) {
    const auto address = address_of(path);
    if (!address || path[0] != '/') {
        say("SOCKET must be an absolute path shorter than " +
            std::to_string(sizeof(sockaddr_un::sun_path)) + " bytes: " + path);
        return std::nullopt;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        say(std::string("cannot make a socket: ") + std::strerror(errno));
        return std::nullopt;
    }
    // What an earlier session left there.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->first), address->second) != 0) {
        say("cannot listen at " + path + ": " + std::strerror(errno));
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

[[noreturn]] void run_command(char** command) {
    ::execvp(command[0], command);
    say(std::string("cannot run ") + command[0] + ": " + std::strerror(errno));
    std::_Exit(127);
}

// Ends this process as COMMAND ended: with its exit status, or by its signal
// (without a core dump: COMMAND's own dump, if any, tells what happened).
[[noreturn]] void end_like(int status, const std::string& socket_path) {
    ::unlink(socket_path.c_str());
    if (WIFEXITED(status)) {
        std::_Exit(WEXITSTATUS(status));
    }
    const int signal = WTERMSIG(status);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

void pass_on(int from, int to, const std::pair<sockaddr_un, socklen_t>& manager) {
    std::array<char, kLargestMessage> buffer{};
    while (true) {
        // No room for ancillary data: descriptors sent along are closed unseen.
        const ssize_t n = ::recv(from, buffer.data(), buffer.size(), MSG_TRUNC);
        if (n < 0) {
            return;  // nothing more for now (EAGAIN), or nothing to be done
        }
        if (static_cast<std::size_t>(n) > buffer.size()) {
            continue;  // longer than systemd itself would read
        }
        const std::string kept =
            turnora::relay::relayed_fields({buffer.data(), static_cast<std::size_t>(n)});
        if (!kept.empty()) {
            ::sendto(to, kept.data(), kept.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&manager.first), manager.second);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string socket_path = argv[1];
    char** command = argv + 2;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read before anything else runs
    const char* manager_socket = std::getenv("NOTIFY_SOCKET");
    if (manager_socket == nullptr || manager_socket[0] == '\0') {
        run_command(command);
    }
    const auto manager = address_of(manager_socket);
    if (!manager) {
        say(std::string("NOTIFY_SOCKET is not a socket's address: ") + manager_socket);
        return 1;
    }
    const auto listening = listen_at(socket_path);
    if (!listening) {
        return 1;
    }
    const Fd kiosk_side(*listening);
    const Fd manager_side(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (manager_side.get() < 0) {
        say(std::string("cannot make a socket: ") + std::strerror(errno));
        return 1;
    }

    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    for (const int signal : kPassedOnSignals) {
        sigaddset(&handled, signal);
    }
    sigset_t original;
    ::sigprocmask(SIG_BLOCK, &handled, &original);
    const Fd signals(::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK));
    if (signals.get() < 0) {
        say(std::string("cannot watch signals: ") + std::strerror(errno));
        return 1;
    }

    const pid_t child = ::fork();
    if (child < 0) {
        say(std::string("cannot start a process: ") + std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        ::sigprocmask(SIG_SETMASK, &original, nullptr);
        // NOLINTBEGIN(concurrency-mt-unsafe): the new process has one thread
        ::setenv("NOTIFY_SOCKET", socket_path.c_str(), 1);
        // The pings come from a process below COMMAND, not from COMMAND.
        ::unsetenv("WATCHDOG_PID");
        // NOLINTEND(concurrency-mt-unsafe)
        run_command(command);
    }

    std::array<pollfd, 2> watched{{{kiosk_side.get(), POLLIN, 0}, {signals.get(), POLLIN, 0}}};
    while (true) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            say(std::string("cannot wait: ") + std::strerror(errno));
            ::kill(child, SIGTERM);
            return 1;
        }
        if ((watched[0].revents & POLLIN) != 0) {
            pass_on(kiosk_side.get(), manager_side.get(), *manager);
        }
        if ((watched[1].revents & POLLIN) == 0) {
            continue;
        }
        signalfd_siginfo info{};
        while (::read(signals.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo != SIGCHLD) {
                ::kill(child, static_cast<int>(info.ssi_signo));
            }
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            end_like(status, socket_path);
        }
    }
}
