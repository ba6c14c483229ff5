#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace turnora::testing {

// The capture folder of the virtual printers that scripts/with-cups started.
inline std::filesystem::path capture_dir() {
    const char* dir = std::getenv("TURNORA_VIRTUAL_PRINTER_DIR");
    return dir == nullptr ? std::filesystem::path() : std::filesystem::path(dir);
}

// The file that the next job sent to virtual printer `name` will arrive in
// (complete once it exists).
inline std::filesystem::path next_capture(const std::string& name) {
    int jobs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(capture_dir() / name)) {
        jobs += entry.path().extension() == ".bin" ? 1 : 0;
    }
    std::string number = std::to_string(jobs + 1);
    number.insert(0, 4 - number.size(), '0');
    return capture_dir() / name / (number + ".bin");
}

// Waits until `file` exists; false when it never came (the job is lost).
inline bool wait_for(const std::filesystem::path& file) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace turnora::testing
