#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/printer_info.h"
#include "common/log.h"
#include "common/result.h"
#include "platform/printer_listing.h"

namespace turnora::printing {

// The log lines and failure texts of one listing source.
struct DiscoveryTexts {
    std::string tag;                   // "[Windows]": starts every listing line
    std::string listing_started_line;  // logged right before the source runs
    std::string start_failure;         // followed by the system's description
    std::string error_log;             // after the tag, followed by the error text
    std::string error_failure;         // followed by the whole error text
    std::string parse_failure;         // followed by the JSON reader's description
};

// PowerShell's Get-Printer.
DiscoveryTexts windows_discovery_texts();
// The CUPS destinations.
DiscoveryTexts cups_discovery_texts();

// `text` without Unicode white space (White_Space property) at either end.
// `text` must be valid UTF-8.
std::string trim_unicode_space(std::string_view text);

// The trimmed listing, wrapped into "[...]" when it is a single object.
std::string normalise_listing(std::string_view output);

// The printers in one finished listing run: the failure texts for a source
// that did not start or reported an error, an empty list for no output,
// otherwise the members of the normalised JSON array in listing order
// (elements without a string `Name` left out). Logs every step.
Result<std::vector<bridge::PrinterInfo>> read_listing(const platform::ListingRun& run,
                                                      const DiscoveryTexts& texts,
                                                      const LogSink& log);

// `get_printers`: logs the opening lines, runs the source once, reads it.
Result<std::vector<bridge::PrinterInfo>> discover_printers(platform::PrinterListingSource& source,
                                                           const DiscoveryTexts& texts,
                                                           const LogSink& log);

}  // namespace turnora::printing
