#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace turnora::platform {

// The current user's temporary-files folder as the system reports it
// ($TMPDIR, else /tmp; GetTempPathW on Windows). Not checked for existence.
std::filesystem::path user_temp_dir();

// The folder the kiosk keeps its recent ticket files in, for support:
// $XDG_STATE_HOME/turnora-totem/tickets (XDG_STATE_HOME defaults to
// ~/.local/state), else $XDG_RUNTIME_DIR/turnora-totem/tickets, else
// /tmp/turnora-totem-UID/tickets; on Windows the user's temporary folder's
// turnora-totem\tickets. Not checked for existence.
std::filesystem::path ticket_folder();

// Writes `bytes` as the file `name` in `folder` and gives its path. The folder
// is created when missing and kept private: on POSIX mode 0700, and a folder
// that is a symbolic link or belongs to another user is refused. The file is
// created new (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600) under a name of its own
// and then renamed to `name`, replacing whatever had that name (a link is
// replaced, never followed); when nothing can be replaced there (a folder in
// the way), the file keeps its own name, which is given back. Fails with the
// system's description of the error.
Result<std::filesystem::path> write_private_file(const std::filesystem::path& folder,
                                                 std::string_view name,
                                                 std::span<const std::uint8_t> bytes);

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
