#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/result.h"

namespace turnora::platform {

// The current user's temporary-files folder as the system reports it
// ($TMPDIR, else /tmp; GetTempPathW on Windows). Not checked for existence.
std::filesystem::path user_temp_dir();

// Creates `path`, or empties it when it exists, and writes `bytes` as its
// whole content. Fails with the system's description of the error. On POSIX
// a symbolic link in place of the file is refused rather than followed: /tmp
// is shared with other users.
Status write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The path as UTF-8 text, with U+FFFD in place of anything that is not valid
// Unicode. Never fails.
std::string path_text(const std::filesystem::path& path);

}  // namespace turnora::platform
