#pragma once

#include <cstdio>
#include <filesystem>

namespace turnora {

// Opens `path` for reading bytes through the C library, by the path's own
// form of its name (UTF-16 on Windows, so no name is lost to a code page).
// Null with errno set when it cannot be opened.
inline std::FILE* open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace turnora
