#pragma once

#include <functional>
#include <string_view>

namespace turnora {

// Receives one diagnostic line (without its line break). The host's lines go
// to standard error, one whole line per event; tests hand in a collector.
using LogSink = std::function<void(std::string_view line)>;

// Writes each line to standard error in a single write, so that lines of
// different threads never interleave.
LogSink stderr_log();

}  // namespace turnora
