#include "common/system_log.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace turnora {
namespace {

TEST(SystemLog, GivesTheHostsLinesTheirPriority) {
    struct Case {
        const char* line;
        LinePriority priority;
    };
    const Case cases[] = {
        {"[print_ticket] Erro ao enviar para impressora (lp fallback): lp: Error",
         LinePriority::error},
        {"[print_ticket] cupsWriteRequestData falhou", LinePriority::error},
        {"[host] start-up failed: cannot open the display", LinePriority::error},
        {"[host] web process ended (crashed) before the page ever loaded", LinePriority::info},
        {"[host] web process ended (crashed), reloading the page in 2 s", LinePriority::warning},
        {"[print_ticket] CUPS printer lookup: unknown; falling back to lp", LinePriority::warning},
        {"[settings] /etc/turnora-totem/totem.conf:3: kiosk: must be true or false; using false",
         LinePriority::warning},
        {"[settings] cannot read /x.conf: No such file or directory; starting with the defaults",
         LinePriority::warning},
        {"[host] close request ignored: the kiosk ends only by signal", LinePriority::warning},
        {"[print_ticket] sent raw to printer via cupsWriteRequestData (written 812 bytes)",
         LinePriority::info},
        {"[get_printers] listing printers", LinePriority::info},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_priority(c.line), c.priority) << c.line;
    }
}

// Binds a unix socket of `type` at `path`.
int bound_socket(int type, const char* path) {
    const int fd = ::socket(AF_UNIX, type, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return -1;
    }
    return fd;
}

// In a private mount namespace, a stand-in journal at /run/systemd/journal:
// standard error connected to its stream socket (as systemd connects a
// service's), its native socket read back. Exit status 0 when the line
// arrived as one entry with priority and identifier, and nothing went to
// standard error.
int log_through_a_stand_in_journal() {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 ||
        ::mkdir("/run/systemd", 0755) != 0 || ::mkdir("/run/systemd/journal", 0755) != 0) {
        return 10;
    }
    const int native = bound_socket(SOCK_DGRAM, "/run/systemd/journal/socket");
    const int stream = bound_socket(SOCK_STREAM, "/run/systemd/journal/stdout");
    if (native < 0 || stream < 0 || ::listen(stream, 1) != 0) {
        return 11;
    }
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "/run/systemd/journal/stdout", sizeof address.sun_path - 1);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::dup2(client, STDERR_FILENO) < 0) {
        return 12;
    }
    const int accepted = ::accept(stream, nullptr, nullptr);

    system_log("turnora-totem")("[print_ticket] Erro ao executar lp: No such file or directory");

    char entry[4096] = {};
    const ssize_t got = ::recv(native, entry, sizeof entry - 1, MSG_DONTWAIT);
    char stray[16];
    const ssize_t on_stderr = ::recv(accepted, stray, sizeof stray, MSG_DONTWAIT);
    const std::string text(entry, got > 0 ? static_cast<std::size_t>(got) : 0);
    const bool whole =
        text.find("MESSAGE=[print_ticket] Erro ao executar lp: No such file or directory\n") !=
            std::string::npos &&
        text.find("PRIORITY=3\n") != std::string::npos &&
        text.find("SYSLOG_IDENTIFIER=turnora-totem\n") != std::string::npos;
    return whole && on_stderr < 0 ? 0 : 20;
}

TEST(SystemLog, StartedBySystemdEachLineIsOneJournalEntry) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(log_through_a_stand_in_journal());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SystemLog, OtherwiseLinesGoToStandardError) {
    testing::internal::CaptureStderr();
    system_log("turnora-totem")("[get_printers] listing printers");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[get_printers] listing printers\n");
}

}  // namespace
}  // namespace turnora
