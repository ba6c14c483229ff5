#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/capture.h"

namespace turnora::testing {

// The virtual printers scripts/with-cups started with --direct and --pty:
// their addresses, and the state they answer DLE EOT requests with.

// The loopback port network printer `name` listens on.
inline std::string printer_port(const std::string& name) {
    std::ifstream in(capture_dir() / (name + ".port"));
    std::string port;
    in >> port;
    return port;
}

// tcp://127.0.0.1:PORT of network printer `name`.
inline std::string tcp_printer(const std::string& name) {
    return "tcp://127.0.0.1:" + printer_port(name);
}

// The pseudo-terminal standing in for terminal printer `name`'s device.
inline std::string pty_printer(const std::string& name) {
    std::ifstream in(capture_dir() / (name + ".tty"));
    std::string path;
    in >> path;
    return path;
}

// What printer `name` answers from now on: words among paper-end,
// paper-near-end, cover-open, offline and silent; empty: all well.
inline void set_printer_state(const std::string& name, const std::string& words) {
    const auto file = capture_dir() / (name + ".status");
    const auto part = capture_dir() / (name + ".status.part");
    std::ofstream(part) << words;
    std::filesystem::rename(part, file);
}

}  // namespace turnora::testing
