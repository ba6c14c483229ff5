#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/utf8.h"
#include "platform/files.h"

namespace turnora::platform {

std::filesystem::path user_temp_dir() {
    const char* tmpdir = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): read only
    if (tmpdir != nullptr && *tmpdir != '\0') {
        return tmpdir;
    }
    return "/tmp";
}

Status write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        return Status::fail(std::system_category().message(errno));
    }
    std::size_t done = 0;
    int write_error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            write_error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && write_error == 0 && errno != EINTR) {
        write_error = errno;
    }
    if (write_error != 0) {
        return Status::fail(std::system_category().message(write_error));
    }
    return ok_status();
}

}  // namespace turnora::platform

namespace turnora::platform {

std::string path_text(const std::filesystem::path& path) {
    return utf8::make_valid(path.native());
}

}  // namespace turnora::platform
