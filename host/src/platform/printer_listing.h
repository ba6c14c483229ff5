#pragma once

#include <string>

namespace turnora::platform {

// What one run of the printer listing gave back. The output is JSON text of
// the shape [{"Name": "...", "Default": true|false|null}, ...] or a single
// such object; both streams are raw bytes, read as UTF-8 by the caller.
struct ListingRun {
    bool started = false;
    std::string start_error;  // the system's description when not started
    int exit_status = 0;      // 0 is success
    std::string output;
    std::string error;
};

// The source of the installed printers: PowerShell's Get-Printer on Windows,
// the CUPS destinations elsewhere. Never throws; every problem is in the run.
class PrinterListingSource {
  public:
    PrinterListingSource() = default;
    PrinterListingSource(const PrinterListingSource&) = delete;
    PrinterListingSource& operator=(const PrinterListingSource&) = delete;
    virtual ~PrinterListingSource() = default;

    virtual ListingRun run_listing() = 0;
};

}  // namespace turnora::platform
