#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace turnora {

// What the command line may change about a run.
struct StartOptions {
    // Print the version on standard output and leave, opening nothing.
    bool show_version = false;
    // Accept WebDriver sessions; only then may inherited inspector settings stay.
    bool automation = false;
    // A throw-away profile folder for the web view's storage (tests).
    std::optional<std::filesystem::path> data_dir;
    // Benchmarks: a loopback http address that the page fetches once loaded.
    std::optional<std::string> bench_beacon;
};

// Reads the arguments after the program name: --version, --automation,
// --data-dir DIR, --bench-beacon http://127.0.0.1:PORT/PATH. Anything else fails with a text
// that names it.
Result<StartOptions> parse_start_options(std::span<const std::string_view> args);

}  // namespace turnora
