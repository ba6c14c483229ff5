/*
 * Finds and creates the kiosk's state folder, replaces and reads small files, and guards against
 * two kiosks running at once. The lock lives as long as the descriptor inside a KioskLock, while
 * kiosk_lock_held looks at the same file through a descriptor of its own. Failures come back as
 * texts in a Status or Result; where cleanup follows a failed system call, errno is turned into
 * words first.
 */
#include "health/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace turnora::health {
namespace {

std::string system_words() {
    return std::strerror(errno);
}

// An open-file-description lock covering the whole file.
struct flock whole_file(short type) {
    // The braces zero l_pid, which the F_OFD commands require.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

constexpr std::size_t kLargestReadBytes = std::size_t{1} << 20;

}  // namespace

std::optional<std::filesystem::path> state_folder(const char* xdg_state_home, const char* home) {
    // Testing the first character also turns away an empty string, which begins with its
    // terminator.
    if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
        return std::filesystem::path(xdg_state_home) / "turnora-totem";
    }
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "turnora-totem";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> state_folder_from_environment() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before any thread changes it
    return state_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

Status make_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists is no error. is_directory runs only when create_directories
    // reported none, so an empty error in the message means the path is something other than a
    // folder.
    if (error || !std::filesystem::is_directory(folder, error)) {
        return Status::fail("cannot create the folder " + folder.string() + ": " +
                            (error ? error.message() : std::string("a file is in the way")));
    }
    return ok_status();
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    std::string temp = path.string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return Status::fail("cannot create a file beside " + path.string() + ": " + system_words());
    }
    // Copies the words for errno before close and unlink can change it. It closes fd, so the steps
    // from the final close onwards clean up by themselves.
    const auto give_up = [&](const char* step) {
        const std::string words = system_words();
        ::close(fd);
        ::unlink(temp.c_str());
        return Status::fail(std::string(step) + " " + temp + ": " + words);
    };
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return give_up("cannot write");
        }
        // A write may take only part: 4 of 10 bytes moves data on by 4 and leaves 6 for the next
        // turn.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkostemp creates the file with mode 0600, and fchmod, unlike open, ignores the umask.
    if (::fchmod(fd, 0644) != 0) {
        return give_up("cannot set the permissions of");
    }
    if (::fsync(fd) != 0) {
        return give_up("cannot flush");
    }
    if (::close(fd) != 0) {
        const std::string words = system_words();
        ::unlink(temp.c_str());
        return Status::fail("cannot close " + temp + ": " + words);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string words = system_words();
        ::unlink(temp.c_str());
        return Status::fail("cannot rename " + temp + " to " + path.string() + ": " + words);
    }
    return ok_status();
}

Result<KioskLock> KioskLock::acquire(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Result<KioskLock>::fail("cannot open " + path.string() + ": " + system_words());
    }
    struct flock lock = whole_file(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const bool taken = errno == EAGAIN || errno == EACCES;
        const std::string words = system_words();
        ::close(fd);
        return Result<KioskLock>::fail(taken ? "another kiosk holds " + path.string()
                                             : "cannot lock " + path.string() + ": " + words);
    }
    // The pid is for people who look; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Cut only once the lock is held, so a kiosk that loses leaves the holder's pid alone. Without
    // the cut, writing 678 over 12345 would leave a stray 5 on a second line.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return Result<KioskLock>::ok(KioskLock(fd));
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock.
KioskLock::KioskLock(KioskLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

KioskLock& KioskLock::operator=(KioskLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

KioskLock::~KioskLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool kiosk_lock_held(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // F_OFD_GETLK rewrites probe: l_type becomes F_UNLCK when a write lock could be had, otherwise
    // it describes the lock in the way.
    struct flock probe = whole_file(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

Result<std::string> read_small_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Result<std::string>::fail("cannot open " + path.string());
    }
    // One byte above the limit tells a file of exactly 1 MiB, which passes, from a larger one
    // without reading the rest.
    std::string text(kLargestReadBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestReadBytes) {
        return Result<std::string>::fail(path.string() + " is larger than 1 MiB");
    }
    return Result<std::string>::ok(std::move(text));
}

}  // namespace turnora::health
