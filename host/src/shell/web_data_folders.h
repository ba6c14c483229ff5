#pragma once

#include <filesystem>
#include <optional>

namespace turnora::shell {

// Where the web view keeps its storage (Web Storage, IndexedDB, cookies) and
// its caches.
struct WebDataFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};

// With a profile folder (tests): both inside it. Otherwise the per-user
// folders, which survive restarts: DATA_HOME/turnora-totem/webdata and
// CACHE_HOME/turnora-totem.
WebDataFolders web_data_folders(const std::optional<std::filesystem::path>& profile,
                                const std::filesystem::path& user_data_home,
                                const std::filesystem::path& user_cache_home);

}  // namespace turnora::shell
