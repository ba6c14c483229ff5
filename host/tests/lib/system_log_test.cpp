/*
 * Checks where system_log sends its lines in two settings: standard error connected to the
 * journal's stream socket, and standard error as an ordinary stream. The first needs a journal to
 * talk to, so a forked child sets up its own /run, logs through it and reads the entries back. The
 * child reports by exit status alone: 0 is success, 10 means that the setting could not be made
 * and the test is skipped, and other values are failures.
 */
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

// Binds a unix socket of `type` at `path`.
int bound_socket(int type, const char* path) {
    const int fd = ::socket(AF_UNIX, type, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the address was zeroed, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return -1;
    }
    return fd;
}

// In a private mount namespace, a stand-in journal at /run/systemd/journal:
// standard error connected to its stream socket (as systemd connects a
// service's), its native socket read back. Exit status 0 when each line
// arrived as one entry with the priority of its level and the identifier,
// and nothing went to standard error.
int log_through_a_stand_in_journal() {
    // The order counts. The process first gets its own mount namespace, then marks all its mounts
    // private so that nothing spreads to the host, and only then covers /run with an empty tmpfs
    // in which the journal's folders can be made. A failure at any step returns 10, which the
    // parent turns into a skip.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 ||
        ::mkdir("/run/systemd", 0755) != 0 || ::mkdir("/run/systemd/journal", 0755) != 0) {
        return 10;
    }
    // The native socket is a datagram socket, so one recv() below gives exactly one entry.
    const int native = bound_socket(SOCK_DGRAM, "/run/systemd/journal/socket");
    const int stream = bound_socket(SOCK_STREAM, "/run/systemd/journal/stdout");
    if (native < 0 || stream < 0 || ::listen(stream, 1) != 0) {
        return 11;
    }
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "/run/systemd/journal/stdout", sizeof address.sun_path - 1);
    // connect() succeeds before accept() is called, because the listening socket queues the
    // connection. One thread can therefore play both ends.
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::dup2(client, STDERR_FILENO) < 0) {
        return 12;
    }
    const int accepted = ::accept(stream, nullptr, nullptr);

    // Made only once standard error is the stream socket, as it would be for a service that
    // systemd started.
    const LogSink log = system_log("turnora-totem");
    const struct {
        LogLevel level;
        const char* line;
        // The numbers are syslog severities: 3 error, 4 warning, 6 informational, 7 debug.
        const char* priority;
    } lines[] = {
        {LogLevel::error, "[print_ticket] job 12 on Recibo ended aborted", "PRIORITY=3\n"},
        {LogLevel::warning, "[get_printer_status] Recibo: unavailable (media-empty)",
         "PRIORITY=4\n"},
        {LogLevel::info, "[get_printers] Iniciando busca de impressoras", "PRIORITY=6\n"},
        {LogLevel::debug, "[host] a detail", "PRIORITY=7\n"},
    };
    for (const auto& line : lines) {
        log.write(line.level, line.line);
        char entry[4096] = {};
        // A datagram on a unix socket is queued by the time the send returns, so there is no need
        // to wait. If none came, recv() gives -1 at once, the text stays empty and the check fails
        // instead of hanging.
        const ssize_t got = ::recv(native, entry, sizeof entry - 1, MSG_DONTWAIT);
        const std::string text(entry, got > 0 ? static_cast<std::size_t>(got) : 0);
        const bool whole =
            text.find("MESSAGE=" + std::string(line.line) + "\n") != std::string::npos &&
            text.find(line.priority) != std::string::npos &&
            text.find("SYSLOG_IDENTIFIER=turnora-totem\n") != std::string::npos;
        if (!whole) {
            return 20;
        }
    }
    char stray[16];
    const ssize_t on_stderr = ::recv(accepted, stray, sizeof stray, MSG_DONTWAIT);
    // An empty stream makes the non-blocking recv() fail, which is the good outcome here. Any byte
    // read means that a line also went to standard error.
    return on_stderr < 0 ? 0 : 21;
}

TEST(SystemLog, StartedBySystemdEachLineIsOneJournalEntry) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    // The new mounts and the replaced standard error stay in the child, so the tests that run
    // afterwards keep theirs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit() leaves without running exit handlers or flushing buffers copied from the parent, so
    // the child does not report test results of its own.
    if (child == 0) {
        ::_exit(log_through_a_stand_in_journal());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SystemLog, OtherwiseLinesGoToStandardError) {
    // The capture redirects standard error away from any journal socket, even when the tests
    // themselves run under systemd. The expected text shows that one newline is added and no level
    // or identifier.
    testing::internal::CaptureStderr();
    system_log("turnora-totem")("[get_printers] listing printers");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[get_printers] listing printers\n");
}

}  // namespace
}  // namespace turnora
