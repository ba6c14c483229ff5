// kiosk-notify-relay as the kiosk unit runs it: a stand-in for systemd's
// notification socket here, the relay between, and a command that notifies
// (systemd-notify) or ends in the ways a session ends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "notify_filter.h"

namespace {

namespace fs = std::filesystem;
using turnora::relay::relayed_fields;

// A message is a list of assignments, one to a line. The filter returns those it lets through, in
// their order and without a final line break, or an empty string when none is left. Values are
// matched in full: READY=1 passes, but READY=0 and READY=1x do not, and an unwanted line does not
// take its neighbours with it.
TEST(KioskNotifyRelayFilter, PassesLivenessAndStatusOnly) {
    struct Case {
        const char* message;
        const char* kept;
    };
    const Case cases[] = {
        {"READY=1", "READY=1"},
        {"WATCHDOG=1", "WATCHDOG=1"},
        {"READY=1\nSTATUS=página carregada\n", "READY=1\nSTATUS=página carregada"},
        {"STOPPING=1\nWATCHDOG=1", "STOPPING=1\nWATCHDOG=1"},
        // The unit's own decisions: who the main process is, the watchdog's
        // interval, descriptors to keep.
        {"MAINPID=1", ""},
        {"WATCHDOG_USEC=1\nWATCHDOG=1", "WATCHDOG=1"},
        {"WATCHDOG=trigger", ""},
        {"FDSTORE=1\nFDNAME=x\nBARRIER=1", ""},
        {"READY=0\nREADY=1x\nREADY", ""},
        {"", ""},
        {"\n\n", ""},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(relayed_fields(each.message), each.kept) << each.message;
    }
    // A status with a NUL byte inside is not passed on (a C string would cut it).
    EXPECT_EQ(relayed_fields(std::string_view("STATUS=a\0b\nREADY=1", 18)), "READY=1");
}

// A datagram socket standing in for systemd's, which tells who sent each
// message (systemd trusts a notification by its sender's process id).
class ManagerSocket {
  public:
    // A constructor cannot use the ASSERT macros, so the outcome is kept in bound_ for the test to
    // check.
    explicit ManagerSocket(const fs::path& path) : path_(path) {
        // Closed on exec, so the relay and its command do not inherit the manager's end of the
        // socket.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts out zeroed and one byte is held back, so the path stays terminated.
        // It has to fit into this small field, which is why the folder names are kept short.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        const int on = 1;
        // Credentials are switched on before the bind, so no message can arrive without them. The
        // chain stops at the first failure, and bound_ is true only if all of the steps worked.
        bound_ = fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        // Limits a receive to 10 s, so a notification that never comes fails the test instead of
        // hanging it.
        const timeval wait{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    ManagerSocket(const ManagerSocket&) = delete;
    ManagerSocket& operator=(const ManagerSocket&) = delete;
    ~ManagerSocket() { ::close(fd_); }

    [[nodiscard]] bool bound() const { return bound_; }

    // A sender of 0 means that the message came without credentials.
    struct Message {
        std::string text;
        pid_t sender = 0;
    };
    // The next message, or none within 10 s.
    std::optional<Message> receive() const {
        std::array<char, 4096> buffer{};
        iovec part{buffer.data(), buffer.size()};
        // Room for one set of credentials with its header and padding, aligned because the CMSG
        // macros read headers directly from it.
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(ucred))> control{};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control.data();
        header.msg_controllen = control.size();
        const ssize_t n = ::recvmsg(fd_, &header, 0);
        // A timeout and any other error look the same to the caller. An empty message has n equal
        // to 0 and still counts as received.
        if (n < 0) {
            return std::nullopt;
        }
        Message message{std::string(buffer.data(), static_cast<std::size_t>(n))};
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred credentials{};
                // Copied out because the data behind a control header need not be aligned for the
                // structure.
                std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
                message.sender = credentials.pid;
            }
        }
        return message;
    }

  private:
    fs::path path_;
    int fd_ = -1;
    bool bound_ = false;
};

// A set, because the order of the fields in a notification doesn't matter to these tests. Repeated
// lines merge into one.
std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.insert(line);
    }
    return lines;
}

// Gives an empty string for a missing file, so a command that never wrote its output shows up as a
// failed comparison.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the real relay as a child process in a folder of its own. A test calls start(), may wait
// for a file with appears(), and collects the result with ended(); whatever still runs after that
// is killed in TearDown.
class KioskNotifyRelay : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kiosk-notify-relay-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The check matters: relay_ is -1 when nothing runs, and kill with -1 would signal every
        // process the user may signal.
        if (relay_ > 0) {
            ::kill(relay_, SIGKILL);
            ::waitpid(relay_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }

    // Starts the relay listening at relay.sock for `script` (sh -c), with
    // `environment` as its whole environment.
    void start(const std::string& script, const std::vector<std::string>& environment) {
        const std::string relay_socket = (dir_ / "relay.sock").string();
        relay_ = ::fork();
        ASSERT_GE(relay_, 0);
        if (relay_ == 0) {
            // The relay gets the path of its socket first and then the command to run. Its own
            // name must be a full or relative path, since execve does not search PATH.
            std::vector<std::string> words = {KIOSK_NOTIFY_RELAY, relay_socket, "/bin/sh", "-c",
                                              script};
            // execve wants a null-terminated array of writable pointers. They point into the
            // strings of words, so that vector must not change once they are taken.
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            std::vector<std::string> env = environment;
            // The environment replaces the inherited one, and without a PATH the shell might not
            // find systemd-notify or sleep. It also means that a NOTIFY_SOCKET from the test's own
            // surroundings cannot leak in.
            env.emplace_back("PATH=/usr/bin:/bin");
            std::vector<char*> envp;
            envp.reserve(env.size() + 1);
            for (std::string& each : env) {
                envp.push_back(each.data());
            }
            envp.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
            // Reached only when execve fails. _Exit leaves at once, so the child does not run the
            // test program's own exit handlers.
            std::_Exit(127);
        }
    }

    // How the relay ended, or none within 10 s.
    std::optional<int> ended() {
        // Polls 1000 times with 10 ms between, about 10 s in all, because waitpid has no timeout
        // of its own.
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(relay_, &status, WNOHANG) == relay_) {
                // The child has been collected and its process id may be used again, so it is
                // forgotten here. A test that needs the id later must copy it before calling
                // ended().
                relay_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // Waits up to about 10 s for a file by which the command shows how far it has got.
    bool appears(const fs::path& path) const {
        for (int i = 0; i < 1000 && !fs::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return fs::exists(path);
    }

    fs::path dir_;
    pid_t relay_ = -1;
};

TEST_F(KioskNotifyRelay, PassesTheKiosksPingsOnAsItsOwn) {
    if (!fs::exists("/usr/bin/systemd-notify") && !fs::exists("/bin/systemd-notify")) {
        GTEST_SKIP() << "systemd-notify is not installed";
    }
    // Bound before the relay starts, so the first notification already has somewhere to go.
    const ManagerSocket manager(dir_ / "manager.sock");
    ASSERT_TRUE(manager.bound());
    const std::string env_file = (dir_ / "env").string();
    // The command first writes down the environment it was given and then sends five fields in one
    // call. MAINPID and WATCHDOG_USEC are among them to show that the filter works in the running
    // relay too.
    start("printf '%s|%s|%s' \"$NOTIFY_SOCKET\" \"${WATCHDOG_PID-unset}\" \"$WATCHDOG_USEC\" >" +
              env_file +
              "; systemd-notify --ready --status=pronto WATCHDOG=1 MAINPID=1 WATCHDOG_USEC=1",
          {"NOTIFY_SOCKET=" + (dir_ / "manager.sock").string(), "WATCHDOG_PID=1",
           "WATCHDOG_USEC=30000000"});
    // Kept now because ended() resets relay_.
    const pid_t relay = relay_;

    const auto message = manager.receive();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(lines_of(message->text),
              (std::set<std::string>{"READY=1", "STATUS=pronto", "WATCHDOG=1"}))
        << message->text;
    // The message must come from the relay itself and not from systemd-notify, whose process id
    // differs.
    EXPECT_EQ(message->sender, relay);

    const auto status = ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // The command was told the relay's socket, and the watchdog's interval,
    // but not that the pings must come from the relay's own process id.
    EXPECT_EQ(read_file(env_file), (dir_ / "relay.sock").string() + "|unset|30000000");
    // The relay removes its socket file when it ends.
    EXPECT_FALSE(fs::exists(dir_ / "relay.sock"));
}

// The relay must end in the same way as its command, not just with a similar number. A command
// killed by a signal makes the relay die of that signal too, rather than exit with 128 plus its
// number as a shell would report it.
TEST_F(KioskNotifyRelay, EndsAsItsCommandEnds) {
    struct Case {
        const char* script;
        bool by_signal;
        int code;
    };
    const Case cases[] = {
        {"exit 0", false, 0},
        {"exit 3", false, 3},
        {"kill -KILL $$", true, SIGKILL},
        {"kill -TERM $$", true, SIGTERM},
    };
    const ManagerSocket manager(dir_ / "manager.sock");
    for (const Case& each : cases) {
        // All cases use the same socket path, so a relay also has to start cleanly after an
        // earlier one has ended there.
        start(each.script, {"NOTIFY_SOCKET=" + (dir_ / "manager.sock").string()});
        const auto status = ended();
        ASSERT_TRUE(status.has_value()) << each.script;
        if (each.by_signal) {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == each.code) << each.script;
        } else {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == each.code) << each.script;
        }
    }
}

TEST_F(KioskNotifyRelay, PassesAStopOnToItsCommand) {
    const ManagerSocket manager(dir_ / "manager.sock");
    const fs::path ready = dir_ / "ready";
    // The ready file is created after the trap is set, so the signal cannot arrive before the
    // shell can handle it. The sleeps are short because a shell runs a trap only when its current
    // command has finished.
    start("trap 'echo ended > " + (dir_ / "term").string() + "; exit 7' TERM; : >" +
              ready.string() + "; while :; do sleep 0.05; done",
          {"NOTIFY_SOCKET=" + (dir_ / "manager.sock").string()});
    ASSERT_TRUE(appears(ready));
    ::kill(relay_, SIGTERM);
    const auto status = ended();
    ASSERT_TRUE(status.has_value());
    // The 7 comes from the trap, so the relay passed the signal on and waited for the command
    // instead of ending at once.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 7) << *status;
    EXPECT_EQ(read_file(dir_ / "term"), "ended\n");
}

// With no NOTIFY_SOCKET there is nothing to relay. The shell prints its own process id, and that
// must equal the relay's: the relay has replaced itself with the command instead of starting a
// child.
TEST_F(KioskNotifyRelay, WithoutAServiceManagerTheCommandRunsInItsPlace) {
    const fs::path out = dir_ / "out";
    start("echo \"$$ ${NOTIFY_SOCKET-unset}\" >" + out.string(), {});
    const pid_t relay = relay_;
    const auto status = ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // The second word shows that the command is not given a socket either, so it won't try to
    // notify anyone.
    EXPECT_EQ(read_file(out), std::to_string(relay) + " unset\n");
    EXPECT_FALSE(fs::exists(dir_ / "relay.sock"));
}

}  // namespace
