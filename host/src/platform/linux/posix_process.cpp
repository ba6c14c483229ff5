/*
 * Runs a command in its own process group, collects both output streams and ends it when its time
 * is up. The run creates two pipes, spawns the child with their write ends as its output, closes
 * the parent's copies and reads until both streams end. It then waits for the exit status under
 * the same deadline. If either stage runs out of time, the group is killed and the outcome is
 * marked as timed out, with the output read so far kept. Small owning classes release descriptors,
 * spawn settings and the child on early returns.
 */
#include "platform/linux/posix_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/utf8.h"

extern char** environ;  // NOLINT: the host's environment, handed to the child as is

namespace turnora::platform {

namespace {

std::string describe_errno(int code) {
    return std::system_category().message(code);
}

// Sole owner of one descriptor, with -1 for none. It can be moved but not copied, so no descriptor
// is closed twice.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        // release() runs before reset(), so moving an object onto itself empties it first and then
        // puts the same descriptor back without closing it.
        reset(other.release());
        return *this;
    }
    ~FileDescriptor() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

Result<Pipe> make_pipe() {
    std::array<int, 2> fds{-1, -1};
    // O_CLOEXEC keeps the original pipe ends out of this child and of others spawned at the same
    // time. An inherited write end would hold back end of file. The dup2 copies made for the child
    // do not carry the flag.
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        return Result<Pipe>::fail(describe_errno(errno));
    }
    return Result<Pipe>::ok(Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])});
}

// Pairs init with destroy, so that a return after a failed spawn also frees the action list.
class SpawnActions {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
  public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

// Reaps the child on every path: a child still running when the runner
// leaves (an exception, an early return) is killed rather than left behind.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (!reaped_) {
            kill_group();
            wait();
        }
    }

    // The negative number addresses the whole group, whose id equals the child's pid because of
    // the spawn attributes. The pid cannot be reused before the child is reaped, so this must come
    // before a successful wait.
    void kill_group() const { ::kill(-pid_, SIGKILL); }

    // The exit status, or 128 + the signal that ended the child.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Tells the destructor to leave the pid alone, since after reaping the system may give it
        // to another process.
        reaped_ = true;
        return exit_status(status);
    }

    // As wait(), but nothing once `deadline` passes with the child still
    // running (it may have closed its output and carried on).
    std::optional<int> wait_until(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            // waitpid returns 0 while the child runs. An error other than EINTR also ends the
            // wait, as there is then no child left to wait for.
            if (done == pid_ || (done < 0 && errno != EINTR)) {
                reaped_ = true;
                return exit_status(status);
            }
            // Checked after waitpid, so a child that has already exited is still collected when
            // the deadline has just passed.
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

  private:
    static int exit_status(int status) {
        if (WIFEXITED(status)) {
            return WEXITSTATUS(status);
        }
        if (WIFSIGNALED(status)) {
            // A child ended by SIGKILL, signal 9, gives 137.
            return 128 + WTERMSIG(status);
        }
        return 1;
    }

    pid_t pid_;
    bool reaped_ = false;
};

// Reads both pipes until each reports end of file or `deadline` passes.
// Returns false when the deadline passed first.
bool drain(FileDescriptor& out, FileDescriptor& err, std::string& out_bytes, std::string& err_bytes,
           std::chrono::steady_clock::time_point deadline) {
    std::array<char, 65536> buffer{};
    while (out.is_open() || err.is_open()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        // Rounded up, because a remainder of 0.4 ms cut to 0 would make poll() return at once and
        // the loop spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        // A stream that has ended has descriptor -1, which poll() ignores and reports with no
        // events, so the other one can still be waited for.
        std::array<pollfd, 2> fds{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            FileDescriptor& fd = i == 0 ? out : err;
            std::string& sink = i == 0 ? out_bytes : err_bytes;
            // One read per turn is enough: poll() reports the pipe again while bytes or an unseen
            // end of file remain. A hang-up can arrive with data still in the pipe, so only a read
            // of 0 bytes, or a real error, closes it.
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n > 0) {
                sink.append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                fd.reset();
            }
        }
    }
    return true;
}

}  // namespace

Result<ProcessOutcome> PosixProcessRunner::run(const Command& command,
                                               std::chrono::milliseconds bound) {
    auto out_pipe = make_pipe();
    if (!out_pipe) {
        return Result<ProcessOutcome>::fail(out_pipe.error());
    }
    auto err_pipe = make_pipe();
    if (!err_pipe) {
        return Result<ProcessOutcome>::fail(err_pipe.error());
    }

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out_pipe.value().write_end.get(),
                                       STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err_pipe.value().write_end.get(),
                                       STDERR_FILENO);
    SpawnAttributes attributes;
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(attributes.get(), 0);

    std::vector<char*> argv;
    argv.reserve(command.arguments.size() + 2);
    // The interface takes non-const pointers but does not change the strings. They belong to
    // `command`, which outlives the call.
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawn_error = ::posix_spawnp(&pid, command.program.c_str(), actions.get(),
                                           attributes.get(), argv.data(), environ);
    // posix_spawnp returns its error code directly instead of setting errno.
    if (spawn_error != 0) {
        return Result<ProcessOutcome>::fail(describe_errno(spawn_error));
    }
    Child child(pid);
    // While the parent holds a write end, the pipe never reports end of file and drain() would
    // last until the deadline even for a child that has exited.
    out_pipe.value().write_end.reset();
    err_pipe.value().write_end.reset();

    std::string out_bytes;
    std::string err_bytes;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::optional<int> exit_status;
    // Both stages share one deadline. With a bound of 5 s and output that ends after 4 s, the
    // child has 1 s left to exit. A process it started that keeps a pipe open also holds drain()
    // back, so the run can time out after the child itself has ended.
    if (drain(out_pipe.value().read_end, err_pipe.value().read_end, out_bytes, err_bytes,
              deadline)) {
        exit_status = child.wait_until(deadline);
    }
    ProcessOutcome outcome;
    if (!exit_status) {
        child.kill_group();
        // This wait has no limit of its own, which is why the kill comes first.
        exit_status = child.wait();
        outcome.timed_out = true;
    }
    outcome.exit_status = *exit_status;
    // Converted only when complete, since one character may be split between two reads.
    outcome.output = utf8::make_valid(out_bytes);
    outcome.error = utf8::make_valid(err_bytes);
    return Result<ProcessOutcome>::ok(std::move(outcome));
}

}  // namespace turnora::platform
