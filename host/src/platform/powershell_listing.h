#pragma once

#include <chrono>
#include <memory>

#include "platform/printer_listing.h"
#include "platform/process.h"

namespace turnora::platform {

// The Windows printer listing: powershell -NoProfile -Command
// "Get-Printer | Select-Object Name, Default | ConvertTo-Json", run through
// `runner` and bounded by `bound`. A run killed at its bound reports a
// non-zero status with the timeout text as its error output.
class PowerShellListingSource final : public PrinterListingSource {
  public:
    PowerShellListingSource(std::shared_ptr<ProcessRunner> runner, std::chrono::milliseconds bound)
        : runner_(std::move(runner)), bound_(bound) {}

    ListingRun run_listing() override;

  private:
    std::shared_ptr<ProcessRunner> runner_;
    std::chrono::milliseconds bound_;
};

}  // namespace turnora::platform
