#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace turnora::testing {

// The path of this test program, so that it can start itself as a child.
std::filesystem::path this_program();

// What `this_program() --child MODE ...` does: the children that the process
// runner's tests start. Returns the child's exit status.
int run_child(const std::vector<std::wstring>& args);

// The system's own description of a Win32 error code, as FormatMessageW
// gives it, without the line break.
std::string system_words(DWORD code);

// A folder from the environment as this program can open it: a Unix path
// (under Wine, from scripts/with-cups) is reached through drive Z:.
std::filesystem::path folder_from_environment(const char* name);

// A throw-away folder in the temporary-files folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace turnora::testing
