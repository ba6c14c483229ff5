#include "common/app_handle.h"

#include <system_error>

namespace turnora {

namespace {

constexpr const char* kResourceSubdir = "share/turnora-totem";

std::optional<std::filesystem::path> running_executable_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) {
        return std::nullopt;
    }
    return exe.parent_path();
}

}  // namespace

AppHandle AppHandle::discover() {
    auto exe_dir = running_executable_dir();
    std::optional<std::filesystem::path> resources;
    if (exe_dir && exe_dir->has_parent_path()) {
        resources = exe_dir->parent_path() / kResourceSubdir;
    }
    return AppHandle(std::move(resources), std::move(exe_dir));
}

}  // namespace turnora
