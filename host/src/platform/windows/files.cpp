/*
 * Locates the temporary folders, writes files in two steps and reads a file's identity, size and
 * times. A write goes to a freshly created file beside the target, which is moved onto the final
 * name only after every byte is written and the handle is closed. Text is converted to UTF-16 on
 * the way into the system calls and back to UTF-8 for messages and path text.
 */
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/windows/wide.h"

namespace turnora::platform {

std::filesystem::path user_temp_dir() {
    std::array<wchar_t, MAX_PATH + 2> buffer{};
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // Zero means failure, and a length beyond the buffer is the size that would have been needed;
    // neither leaves a usable path, so the current folder stands in.
    if (length == 0 || length >= buffer.size()) {
        return std::filesystem::path(L".");
    }
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

std::filesystem::path ticket_folder() {
    return user_temp_dir() / L"turnora-totem" / L"tickets";
}

Result<std::filesystem::path> write_private_file(const std::filesystem::path& folder,
                                                 std::string_view name,
                                                 std::span<const std::uint8_t> bytes) {
    using Written = Result<std::filesystem::path>;
    // The user's temporary folder is the user's own: what is made in it
    // inherits that protection.
    std::error_code made;
    // A folder that exists already is not an error here.
    std::filesystem::create_directories(folder, made);
    if (made) {
        return Written::fail(made.message());
    }
    std::filesystem::path own_path;
    UniqueHandle file;
    // Only a name that is already taken leads to another try, with the next number; any other
    // error ends the write at once.
    for (unsigned attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        own_path = folder / (to_wide(name) + L"." + std::to_wstring(::GetTickCount64() + attempt));
        // CREATE_NEW never opens what is there already, link or file.
        file = UniqueHandle(::CreateFileW(own_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() && ::GetLastError() != ERROR_FILE_EXISTS) {
            return Written::fail(system_message(::GetLastError()));
        }
    }
    if (!file.valid()) {
        return Written::fail(system_message(ERROR_FILE_EXISTS));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so large content goes out in pieces of at most 1 GiB.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        DWORD written = 0;
        if (::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) == 0) {
            // The error is saved first because the clean-up calls may overwrite it; the handle is
            // closed before the delete because the file was opened without sharing.
            const DWORD error = ::GetLastError();
            file.reset();
            ::DeleteFileW(own_path.c_str());
            return Written::fail(system_message(error));
        }
        done += written;
    }
    // The move would fail while this unshared handle is still open.
    file.reset();
    const std::filesystem::path final_path = folder / to_wide(name);
    if (::MoveFileExW(own_path.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        // If the final name cannot be replaced, the complete content stays under its temporary
        // name, so callers must use the returned path rather than build it themselves.
        return Written::ok(own_path);
    }
    return Written::ok(final_path);
}

namespace {

// 100-nanosecond ticks since 1601 to nanoseconds since 1970.
std::int64_t unix_nanoseconds(std::uint64_t ticks) {
    constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
    // For example, 116444736010000000 ticks leave 10000000 after the subtraction, which is
    // 1000000000 ns or one second into 1970.
    return (static_cast<std::int64_t>(ticks) - kTicksFrom1601To1970) * 100;
}

std::uint64_t joined(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32U) | low;
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    // No access asked for: only the attributes are read, and a file open
    // elsewhere for writing or deleting is still looked at.
    UniqueHandle file(::CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        return std::nullopt;
    }
    // Two queries are needed: the first gives volume, index, size and write time, the second the
    // change time.
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandle(file.get(), &info) == 0 ||
        ::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) == 0) {
        return std::nullopt;
    }
    return FileStamp{info.dwVolumeSerialNumber, joined(info.nFileIndexHigh, info.nFileIndexLow),
                     joined(info.nFileSizeHigh, info.nFileSizeLow),
                     unix_nanoseconds(joined(info.ftLastWriteTime.dwHighDateTime,
                                             info.ftLastWriteTime.dwLowDateTime)),
                     unix_nanoseconds(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart))};
}

std::string path_text(const std::filesystem::path& path) {
    return to_utf8(path.native());
}

}  // namespace turnora::platform
