#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace turnora::health {

// The kiosk's state folder: $XDG_STATE_HOME/turnora-totem, or
// $HOME/.local/state/turnora-totem when XDG_STATE_HOME is unset, empty or not
// absolute. None when neither gives an absolute path.
std::optional<std::filesystem::path> state_folder(const char* xdg_state_home, const char* home);

// The same, from this process's environment.
std::optional<std::filesystem::path> state_folder_from_environment();

inline constexpr std::string_view kHealthFileName = "health.json";
inline constexpr std::string_view kLockFileName = "kiosk.lock";

// Replaces `path` by `text` so that a reader sees the old file or the new
// one, never a part: the text goes to a new file in the same folder, is
// flushed to disk, and is renamed over `path`. The file is readable by all
// (0644). Fails with a text naming the step and the system's words.
Status write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Creates `folder` and its parents when missing.
Status make_folder(const std::filesystem::path& folder);

// The lock that says "a kiosk runs here": an open-file-description write lock
// on the lock file, held for the life of this object. The system drops it
// when the process ends, however it ends, so it never outlives the kiosk.
class KioskLock {
  public:
    // Fails when another kiosk holds it, or the file cannot be opened.
    static Result<KioskLock> acquire(const std::filesystem::path& path);
    KioskLock(KioskLock&& other) noexcept;
    KioskLock& operator=(KioskLock&& other) noexcept;
    KioskLock(const KioskLock&) = delete;
    KioskLock& operator=(const KioskLock&) = delete;
    ~KioskLock();

  private:
    explicit KioskLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// True when some process holds the kiosk lock at `path` (a missing file is
// not held). Tests without taking the lock, so a starting kiosk never finds
// it taken by someone who only looked.
bool kiosk_lock_held(const std::filesystem::path& path);

// The whole of a small file, or a text saying why not.
Result<std::string> read_small_file(const std::filesystem::path& path);

}  // namespace turnora::health
