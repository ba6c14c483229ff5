#pragma once

#include <chrono>
#include <memory>

#include "platform/linux/cups_scheduler.h"
#include "platform/print_system.h"
#include "platform/process.h"

namespace turnora::platform {

// Printing through CUPS: a named printer gets a raw job from the scheduler; a
// queue the scheduler does not know (or a scheduler that cannot be reached)
// gets `lp -d NAME -o raw FILE`; with no printer named, `lp -o raw FILE` prints
// to the default destination. The listing is the scheduler's queues. Each
// child is bounded by `child_bound`.
class CupsPrintSystem final : public PrintSystem {
  public:
    CupsPrintSystem(std::shared_ptr<CupsScheduler> scheduler, std::shared_ptr<ProcessRunner> runner,
                    std::chrono::milliseconds child_bound = default_child_bound)
        : scheduler_(std::move(scheduler)), runner_(std::move(runner)), child_bound_(child_bound) {}

    Result<std::vector<bridge::PrinterInfo>> list_printers(const LogSink& log) override;
    Status print_raw(const std::optional<std::string>& printer, const RawDocument& document,
                     const LogSink& log) override;

  private:
    std::shared_ptr<CupsScheduler> scheduler_;
    std::shared_ptr<ProcessRunner> runner_;
    std::chrono::milliseconds child_bound_;
};

}  // namespace turnora::platform
