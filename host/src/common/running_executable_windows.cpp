/*
 * Finds the executable's folder from the module path Windows reports, doubling the buffer until
 * that path fits.
 */
#include "common/running_executable.h"

#include <windows.h>

#include <string>

namespace turnora {

std::optional<std::filesystem::path> running_executable_dir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::nullopt;
        }
        // A truncated path reports the full buffer size, so only a smaller length proves that the
        // whole path arrived.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) {  // the longest path Windows has
            return std::nullopt;
        }
        path.resize(path.size() * 2);
    }
    const std::filesystem::path exe(path);
    if (!exe.has_parent_path()) {
        return std::nullopt;
    }
    return exe.parent_path();
}

}  // namespace turnora
