#pragma once

#include <chrono>
#include <memory>

#include "platform/printer_listing.h"
#include "platform/process.h"
#include "platform/spooler.h"

namespace turnora::platform {

// Which print system stands behind the native layer. Callers pick their
// texts and fallback commands by it; the layer itself is chosen at build time
// (one source folder per platform, selected in platform/CMakeLists.txt).
enum class PrintSystem { cups, windows_spooler };

PrintSystem native_print_system();
std::shared_ptr<Spooler> make_native_spooler();
std::shared_ptr<ProcessRunner> make_native_process_runner();
// The listing may start child processes through `runner` (Windows) or ask the
// spooler directly (CUPS). Each child is bounded by `bound`.
std::shared_ptr<PrinterListingSource> make_native_listing_source(
    std::shared_ptr<ProcessRunner> runner, std::chrono::milliseconds bound);

}  // namespace turnora::platform
