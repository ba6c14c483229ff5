#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// What tells one version of a file from another without reading it: which
// file it is (device and file number) and its size and times, in nanoseconds
// since 1970 on the system clock. A file replaced by another, or written again
// in place, shows a different stamp unless the change lands within the file
// system's timestamp granularity of the last one.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file_number = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // the content's last write
    std::int64_t changed_ns = 0;   // the last change of anything, content or metadata

    bool operator==(const FileStamp&) const = default;
};

// The stamp of what `path` names (symbolic links followed; a folder has one
// too), or nothing when it does not exist or cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// The path as UTF-8 text, with U+FFFD in place of anything that is not valid
// Unicode. Never fails.
std::string path_text(const std::filesystem::path& path);

}  // namespace turnora::platform
