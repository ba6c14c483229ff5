/*
 * Chooses the folders for tickets and temporary files, and writes a file so that its final name
 * appears only once the content is complete. The write opens a folder private to the user, fills a
 * randomly named file inside it, closes that and renames it into place. Everything after the
 * folder is opened goes through its descriptor, so a path swapped in the meantime does not
 * redirect the write. Stamps for noticing file changes and a printable form of paths complete the
 * set.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

#include "common/utf8.h"
#include "platform/files.h"

namespace turnora::platform {

namespace {

// An environment variable that holds an absolute path, or nothing.
std::filesystem::path absolute_from_environment(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read only
    // An empty value fails this test too, as its first character is the terminator.
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::string system_words(int error) {
    return std::system_category().message(error);
}

// Owns a descriptor and closes it at the end of the scope; a negative one is left alone.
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
    // Closes now, giving the close's own error (a write that failed late).
    int close() {
        const int result = ::close(fd_);
        // Given up even when close fails, since Linux has released the number by then and a second
        // close could hit another thread's file.
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// The folder opened as a private folder of this user.
Result<int> open_private_folder(const std::filesystem::path& folder) {
    // A failure here is not lost: the mkdir below then fails and gives the reason.
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // An existing folder is fine at this point; its type, owner and mode are checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Result<int>::fail(system_words(errno));
    }
    // O_NOFOLLOW applies to the last part of the path only; links in the parents are followed.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        // Saved at once, because the lstat below may overwrite errno.
        const int error = errno;
        // The kernel says ELOOP or ENOTDIR for a link here, neither of which
        // tells the operator what is wrong.
        struct stat link {};
        if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            return Result<int>::fail(path_text(folder) + ": a pasta é um link simbólico");
        }
        return Result<int>::fail(path_text(folder) + ": " + system_words(error));
    }
    // Checked on the open descriptor, so the folder examined is the very one handed back.
    struct stat info {};
    if (::fstat(dir, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(dir);
        return Result<int>::fail(path_text(folder) + ": a pasta pertence a outro usuário");
    }
    // Any group or other bit triggers the change: 0755 & 077 is 055, so the mode becomes 0700,
    // while 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && ::fchmod(dir, 0700) != 0) {
        const int error = errno;
        ::close(dir);
        return Result<int>::fail(path_text(folder) + ": " + system_words(error));
    }
    // The caller takes over the descriptor and must close it.
    return Result<int>::ok(dir);
}

// write may take fewer bytes than offered: if 4096 of 10000 go through, the next round offers the
// remaining 5904. An interrupted call is repeated from the same place.
Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Status::fail(system_words(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return ok_status();
}

}  // namespace

// Unlike the lookups for the ticket folder, this takes a relative TMPDIR as it stands.
std::filesystem::path user_temp_dir() {
    const char* tmpdir = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): read only
    if (tmpdir != nullptr && *tmpdir != '\0') {
        return tmpdir;
    }
    return "/tmp";
}

// Tries XDG_STATE_HOME, then HOME, then XDG_RUNTIME_DIR. With none of them usable, user id 1000
// gets /tmp/turnora-totem-1000/tickets. Nothing is created here.
std::filesystem::path ticket_folder() {
    std::filesystem::path state = absolute_from_environment("XDG_STATE_HOME");
    if (state.empty()) {
        if (const auto home = absolute_from_environment("HOME"); !home.empty()) {
            state = home / ".local" / "state";
        }
    }
    if (!state.empty()) {
        return state / "turnora-totem" / "tickets";
    }
    if (const auto runtime = absolute_from_environment("XDG_RUNTIME_DIR"); !runtime.empty()) {
        return runtime / "turnora-totem" / "tickets";
    }
    return std::filesystem::path("/tmp") / ("turnora-totem-" + std::to_string(::geteuid())) /
           "tickets";
}

// Returns the path the bytes really ended up under, which callers must use instead of building it
// from `name`.
Result<std::filesystem::path> write_private_file(const std::filesystem::path& folder,
                                                 std::string_view name,
                                                 std::span<const std::uint8_t> bytes) {
    using Written = Result<std::filesystem::path>;
    const Result<int> opened = open_private_folder(folder);
    if (!opened) {
        return Written::fail(opened.error());
    }
    const Fd dir(opened.value());
    std::random_device entropy;
    std::string own_name;
    int fd = -1;
    // O_EXCL refuses a name already taken, and another number is then tried, up to 16 times. Other
    // errors end the attempt at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        own_name = std::string(name) + "." + std::to_string(entropy() % 1'000'000'000U);
        fd = ::openat(dir.get(), own_name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            return Written::fail(system_words(errno));
        }
    }
    if (fd < 0) {
        return Written::fail(system_words(EEXIST));
    }
    Fd file(fd);
    Status written = write_all(file.get(), bytes);
    // Closed before the rename, so a late write error still keeps the file from its final name. An
    // earlier write error is not replaced by the close's.
    if (file.close() != 0 && written && errno != EINTR) {
        written = Status::fail(system_words(errno));
    }
    if (!written) {
        ::unlinkat(dir.get(), own_name.c_str(), 0);
        return Written::fail(written.error());
    }
    const std::string final_name(name);
    // The rename replaces an older file of that name in one step. If it fails, the complete file
    // stays under its random name and that path is returned.
    if (::renameat(dir.get(), own_name.c_str(), dir.get(), final_name.c_str()) != 0) {
        return Written::ok(folder / own_name);
    }
    return Written::ok(folder / final_name);
}

namespace {

// One number per time, easy to compare: 2 s and 5 ns give 2000000005.
std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

// Identity, size and both times together tell whether a file changed. The change time also moves
// when the modification time is set back by hand. Links are followed, and any failure of stat
// gives none.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}

// Linux paths are plain bytes and need not be UTF-8, so they pass through make_valid before going
// into messages.
std::string path_text(const std::filesystem::path& path) {
    return utf8::make_valid(path.native());
}

}  // namespace turnora::platform
