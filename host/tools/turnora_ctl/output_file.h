#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"

namespace turnora::ctl {

// Writes `bytes` as the whole of the file `path`: written beside it and
// renamed over it, so `path` is either the old file or the whole new one.
// "-" is standard output. Fails with "cannot write PATH: " and the system's
// words. One implementation per platform.
Status write_output_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace turnora::ctl
