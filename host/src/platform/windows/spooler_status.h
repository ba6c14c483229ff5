#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace turnora::platform {

// What the Windows spooler says of a printer (GetPrinterW, level 2).
struct SpoolerPrinterState {
    std::uint32_t status = 0;      // PRINTER_STATUS_* flags
    std::uint32_t attributes = 0;  // PRINTER_ATTRIBUTE_* flags
    std::uint32_t jobs = 0;        // jobs in its queue
};

// The reasons (printer_reasons.h) the spooler's flags give: paused (stopped);
// paper out; paper jam; door open; offline, not available, server unknown,
// an error or a need for the user, and "use printer offline" (offline);
// pending deletion (unknown printer). Other flags are left out. Pure.
std::vector<std::string> spooler_reasons(const SpoolerPrinterState& state);

}  // namespace turnora::platform
