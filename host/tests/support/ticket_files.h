/*
 * Sets up the surroundings a ticket test needs and puts them back afterwards. Three scope objects
 * cover a temporary folder, the working directory and the time zone; free functions make pictures
 * and files to put in them. The working directory and TZ belong to the whole process, so tests
 * using them must not run side by side in threads. Objects are undone in reverse order of
 * declaration, so a WorkingDir inside a TempDir belongs after it and leaves the folder before it
 * is removed.
 */
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace turnora::testing {

// A fresh folder that is removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "turnora-ticket-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            // Without a folder nothing after this would mean anything, so the test program ends
            // here.
            std::abort();
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Runs the test from `dir`, and goes back on destruction.
class WorkingDir {
  public:
    explicit WorkingDir(const std::filesystem::path& dir)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

  private:
    std::filesystem::path previous_;
};

// Sets the TZ environment for the test, and restores it on destruction.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // Copied into a string, because the setenv below may invalidate the pointer that
            // getenv returned.
            previous_ = old;
        }
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ at once; localtime_r, for one, need not look at
        // the variable again by itself.
        tzset();
    }
    ~TimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    // Empty means TZ was not set at all, which differs from set but empty: the destructor then
    // unsets it.
    std::optional<std::string> previous_;
};

// Writes an 8-bit PNG of `channels` 1 (grey), 2 (grey + alpha), 3 (RGB) or 4 (RGBA).
inline void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      int channels, const std::vector<std::uint8_t>& pixels) {
    std::filesystem::create_directories(path.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = channels == 1   ? PNG_FORMAT_GRAY
                   : channels == 2 ? PNG_FORMAT_GA
                   : channels == 3 ? PNG_FORMAT_RGB
                                   : PNG_FORMAT_RGBA;
    // A row stride of 0 means rows are packed without padding, so pixels must hold width * height
    // * channels bytes; its size is not checked here.
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) == 0) {
        std::abort();
    }
}

// Grey picture of `width` x `height`, white with a black rectangle
// (columns [x0, x1], rows [y0, y1]).
inline std::vector<std::uint8_t> white_with_black_box(std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t x0, std::uint32_t y0,
                                                      std::uint32_t x1, std::uint32_t y1) {
    // Widened before multiplying, so the product is not computed in 32 bits.
    std::vector<std::uint8_t> pixels(std::size_t{width} * height, 255);
    // Both ends are included, so x0 = 2 and x1 = 4 blacken three columns. The box must lie inside
    // the picture, as nothing clips it.
    for (std::uint32_t y = y0; y <= y1; ++y) {
        for (std::uint32_t x = x0; x <= x1; ++x) {
            pixels[std::size_t{y} * width + x] = 0;
        }
    }
    return pixels;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace turnora::testing
