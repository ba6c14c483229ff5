/*
 * Writes bytes to standard output, or replaces a file in one step. For a file, the bytes go to a
 * temporary file in the same folder, which gets its permissions and is closed before rename puts
 * it over the path. A failure on the way removes the temporary file and leaves the old one as it
 * was.
 */
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace turnora::ctl {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    [[nodiscard]] int get() const { return fd_; }
    bool close() {
        // The member is cleared first, so the destructor after an explicit close does not close
        // the same number again.
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal can interrupt write before a byte is taken; the same piece is then tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

Status cannot_write(const std::string& what, int error) {
    return Status::fail("cannot write " + what + ": " + std::strerror(error));
}

}  // namespace

Status write_output_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path == "-") {
        if (!write_all(STDOUT_FILENO, bytes)) {
            return cannot_write("to standard output", errno);
        }
        return ok_status();
    }
    std::string temporary = path + ".XXXXXX";
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) {
        return cannot_write(path, errno);
    }
    // The umask can only be read by setting it, so it is put back at once. mkstemp creates the
    // file with mode 0600; a umask of 022 makes it 0644, as for a file created the usual way.
    const mode_t umask_bits = ::umask(0);
    ::umask(umask_bits);
    const bool written = write_all(fd.get(), bytes) && ::fchmod(fd.get(), 0666 & ~umask_bits) == 0;
    // Closing and unlinking may change errno, so the cause is kept first.
    const int write_error = errno;
    if (!fd.close() || !written) {
        const int error = written ? errno : write_error;
        ::unlink(temporary.c_str());
        return cannot_write(path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return cannot_write(path, error);
    }
    return ok_status();
}

}  // namespace turnora::ctl
