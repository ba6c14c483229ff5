#pragma once

#include <chrono>
#include <memory>

#include "platform/print_system.h"
#include "platform/process.h"
#include "platform/windows/winspool.h"

namespace turnora::platform {

// Printing on Windows: a named printer gets a raw spooler document (OpenPrinterW,
// StartDocPrinterW, StartPagePrinter, one WritePrinter, EndPagePrinter,
// EndDocPrinter, ClosePrinter); a printer the spooler cannot open gets
// `print /D:NAME FILE`; with no printer named, the shell's Print verb through
// PowerShell prints the file. The listing is PowerShell's Get-Printer. Each
// child is bounded by `child_bound`.
// Plain logic over the spooler's calls and the process runner, built on every
// platform so that it is tested everywhere.
class WindowsPrintSystem final : public PrintSystem {
  public:
    WindowsPrintSystem(std::shared_ptr<Winspool> spooler, std::shared_ptr<ProcessRunner> runner,
                       std::chrono::milliseconds child_bound = default_child_bound)
        : spooler_(std::move(spooler)), runner_(std::move(runner)), child_bound_(child_bound) {}

    Result<std::vector<model::PrinterInfo>> list_printers(const LogSink& log) override;
    Status print_raw(const std::optional<std::string>& printer, const RawDocument& document,
                     const LogSink& log) override;
    // The spooler's view of the printer (GetPrinterW level 2 flags); the
    // default printer is GetDefaultPrinterW's.
    PrinterCondition printer_status(const std::optional<std::string>& printer) override;

  private:
    std::shared_ptr<Winspool> spooler_;
    std::shared_ptr<ProcessRunner> runner_;
    std::chrono::milliseconds child_bound_;
};

}  // namespace turnora::platform
