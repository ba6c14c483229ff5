#include "platform/files.h"

#include <windows.h>

#include <array>

#include "platform/windows/wide.h"

namespace turnora::platform {

std::filesystem::path user_temp_dir() {
    std::array<wchar_t, MAX_PATH + 2> buffer{};
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length >= buffer.size()) {
        return std::filesystem::path(L".");
    }
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

Status write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return Status::fail(system_message(::GetLastError()));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        DWORD written = 0;
        if (::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) == 0) {
            return Status::fail(system_message(::GetLastError()));
        }
        done += written;
    }
    return ok_status();
}

std::string path_text(const std::filesystem::path& path) {
    return to_utf8(path.native());
}

}  // namespace turnora::platform
