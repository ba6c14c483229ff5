/*
 * Builds both paths by joining alone, without touching the disk; a given profile wins, and the two
 * per-user homes then go unused.
 */
#include "shell/web_data_folders.h"

namespace turnora::shell {

WebDataFolders web_data_folders(const std::optional<std::filesystem::path>& profile,
                                const std::filesystem::path& user_data_home,
                                const std::filesystem::path& user_cache_home) {
    if (profile) {
        return {*profile / "webdata", *profile / "cache"};
    }
    return {user_data_home / "turnora-totem" / "webdata", user_cache_home / "turnora-totem"};
}

}  // namespace turnora::shell
