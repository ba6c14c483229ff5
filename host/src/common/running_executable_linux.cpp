/*
 * Finds the executable's folder through the /proc/self/exe link; a failed read or a parentless
 * path gives nothing.
 */
#include "common/running_executable.h"

#include <system_error>

namespace turnora {

std::optional<std::filesystem::path> running_executable_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) {
        return std::nullopt;
    }
    return exe.parent_path();
}

}  // namespace turnora
