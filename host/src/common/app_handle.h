#pragma once

#include <filesystem>
#include <optional>

namespace turnora {

// Where the running application is: the folder of its executable and of the
// files installed with it. The printing service looks for the logo there.
class AppHandle {
  public:
    AppHandle(std::optional<std::filesystem::path> resource_dir,
              std::optional<std::filesystem::path> executable_dir)
        : resource_dir_(std::move(resource_dir)), executable_dir_(std::move(executable_dir)) {}

    // Finds where this executable runs from and where its installed files are
    // (PREFIX/share/turnora-totem next to PREFIX/bin), or nothing for either.
    static AppHandle discover();

    // `relative` resolved against the folder of files installed with the
    // application; nothing when that folder is unknown.
    [[nodiscard]] std::optional<std::filesystem::path> resolve_resource(
        const std::filesystem::path& relative) const {
        if (!resource_dir_) {
            return std::nullopt;
        }
        return *resource_dir_ / relative;
    }

    [[nodiscard]] const std::optional<std::filesystem::path>& executable_dir() const {
        return executable_dir_;
    }

  private:
    std::optional<std::filesystem::path> resource_dir_;
    std::optional<std::filesystem::path> executable_dir_;
};

}  // namespace turnora
