#pragma once

#include <chrono>
#include <memory>

#include "platform/printer_listing.h"
#include "platform/process.h"

namespace turnora::platform {

// powershell -NoProfile -Command "Get-Printer | Select-Object Name, Default | ConvertTo-Json"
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
