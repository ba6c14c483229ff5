#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "common/result.h"
#include "model/printer_info.h"
#include "platform/process.h"

namespace turnora::platform {

// The Windows printer listing: PowerShell's Get-Printer written as JSON text,
// and the reading of that text. Plain logic over the process runner, built on
// every platform so that it is tested everywhere.

// What one run of the listing gave back. The output is JSON text of the shape
// [{"Name": "...", "Default": true|false|null}, ...] or a single such object;
// both streams are raw bytes, read as UTF-8 by read_powershell_listing.
struct ListingRun {
    bool started = false;
    std::string start_error;  // the system's description when not started
    int exit_status = 0;      // 0 is success
    std::string output;
    std::string error;
};

// powershell -NoProfile -Command
// "Get-Printer | Select-Object Name, Default | ConvertTo-Json", run through
// `runner` and bounded by `bound`. A run killed at its bound reports a
// non-zero status with the timeout text as its error output.
ListingRun run_powershell_listing(ProcessRunner& runner, std::chrono::milliseconds bound);

// `text` without Unicode white space (White_Space property) at either end.
// `text` must be valid UTF-8.
std::string trim_unicode_space(std::string_view text);

// The trimmed listing, wrapped into "[...]" when it is a single object.
std::string normalise_listing(std::string_view output);

// The printers in one finished listing run: the failure texts for a run that
// did not start or reported an error, an empty list for no output, otherwise
// the members of the normalised JSON array in listing order (elements without
// a string `Name` left out). Logs every step with the "[Windows]" tag.
Result<std::vector<model::PrinterInfo>> read_powershell_listing(const ListingRun& run,
                                                                const LogSink& log);

}  // namespace turnora::platform
