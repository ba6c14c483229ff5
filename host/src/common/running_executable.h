#pragma once

#include <filesystem>
#include <optional>

namespace turnora {

// The folder of the running program's executable, or nothing when the system
// does not say. One implementation per platform.
std::optional<std::filesystem::path> running_executable_dir();

}  // namespace turnora
