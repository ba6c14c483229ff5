/*
 * Writes bytes to standard output, or replaces a file through a temporary one. The temporary file
 * lies beside the target and is filled piece by piece, then its handle is closed and it is moved
 * over the target. When writing or moving fails, it is deleted and the error is returned.
 */
#include "output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/windows/wide.h"

namespace turnora::ctl {

namespace {

Status cannot_write(const std::string& what, DWORD error) {
    return Status::fail("cannot write " + what + ": " + platform::system_message(error));
}

}  // namespace

Status write_output_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path == "-") {
        // Bytes, not text: no line ends are added.
        std::fflush(stdout);
        _setmode(_fileno(stdout), _O_BINARY);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                             std::fflush(stdout) == 0;
        if (!written) {
            return Status::fail("cannot write to standard output");
        }
        return ok_status();
    }
    // The command line's words are in the ANSI code page on Windows.
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    // Appended to the file name, not added as a folder level, so the move stays within one folder.
    temporary += L"." + std::to_wstring(std::random_device{}()) + L".part";
    {
        // CREATE_NEW fails when the name is already taken, so no other file is overwritten.
        platform::UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            return cannot_write(path, ::GetLastError());
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            // WriteFile takes a 32-bit length, so one call gets at most 1 GiB: 2.5 GiB goes out in
            // pieces of 1, 1 and 0.5.
            const auto chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
            DWORD written = 0;
            if (::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) == 0) {
                // Read before the handle is closed, which could change it. The file was opened
                // without sharing, so it must be closed before it can be deleted.
                const DWORD error = ::GetLastError();
                file.reset();
                ::DeleteFileW(temporary.c_str());
                return cannot_write(path, error);
            }
            done += written;
        }
    }
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        return cannot_write(path, error);
    }
    return ok_status();
}

}  // namespace turnora::ctl
