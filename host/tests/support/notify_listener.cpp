// A stand-in for systemd's notification socket: binds a datagram socket at
// the path given and prints each notification it receives on its own line,
// after the milliseconds since it started listening ("1234 WATCHDOG=1").
// Prints "listening" once bound. Runs until killed.
//
//   notify-listener PATH
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
        std::fputs("usage: notify-listener PATH\n", stderr);
        return 2;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    ::unlink(argv[1]);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::perror("notify-listener");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    std::puts("listening");
    std::fflush(stdout);
    char buffer[4096];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            continue;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::string message(buffer, static_cast<std::size_t>(n));
        for (char& c : message) {
            if (c == '\n') {
                c = ' ';
            }
        }
        std::printf("%lld %s\n", static_cast<long long>(ms), message.c_str());
        std::fflush(stdout);
    }
}
