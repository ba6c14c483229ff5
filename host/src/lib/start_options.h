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
    // Print the usage (or the version) on standard output and leave, opening nothing.
    bool show_help = false;
    bool show_version = false;
    // Full screen without decorations, deaf to close requests (also a setting).
    bool kiosk = false;
    // Another settings file than the installed one.
    std::optional<std::filesystem::path> config_file;
    // Accept WebDriver sessions; only then may inherited inspector settings stay.
    bool automation = false;
    // A throw-away profile folder for the web view's storage (tests).
    std::optional<std::filesystem::path> data_dir;
    // Benchmarks: a loopback http address that the page fetches once loaded.
    std::optional<std::string> bench_beacon;
};

// Reads the arguments after the program name: --help, --version, --kiosk,
// --config FILE, --data-dir DIR, --automation, --bench-beacon
// http://127.0.0.1:PORT/PATH (each also as --name=value). Anything else, or a
// missing or bad value, fails with a text that names it.
Result<StartOptions> parse_start_options(std::span<const std::string_view> args);

// The usage text that --help prints and wrong usage shows.
std::string start_usage();

}  // namespace turnora
