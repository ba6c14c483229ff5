/*
 * Derives the resource folder from the place of the executable: /opt/app/bin gives
 * /opt/app/share/turnora-totem. The folder is not checked for existence.
 */
#include "common/app_handle.h"

#include "common/running_executable.h"

namespace turnora {

namespace {

constexpr const char* kResourceSubdir = "share/turnora-totem";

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
