#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "common/result.h"
#include "model/printer_info.h"
#include "platform/printer_reasons.h"

namespace turnora::platform {

// One document for a printer, sent raw: its bytes reach the printer unchanged.
struct RawDocument {
    std::string_view title;  // the job's name in the printer's queue
    std::span<const std::uint8_t> bytes;
    // A file that holds exactly `bytes`, for the ways of printing that take a file.
    std::filesystem::path file;
};

// The printers of this machine, with the verbs the kiosk needs of them. Each
// platform keeps its own fallbacks and log lines behind these verbs; nothing
// above this interface knows which platform it runs on. Never throws: every
// problem is a failure text.
class PrintSystem {
  public:
    PrintSystem() = default;
    PrintSystem(const PrintSystem&) = delete;
    PrintSystem& operator=(const PrintSystem&) = delete;
    virtual ~PrintSystem() = default;

    // The installed printers in the system's order, the default one marked, or
    // one failure text. Logs each step.
    virtual Result<std::vector<model::PrinterInfo>> list_printers(const LogSink& log) = 0;

    // Sends `document` to the printer named exactly `printer` (no trimming; an
    // empty name is a name), or to the system's default destination when no
    // printer is named. Logs each step; fails with one text.
    virtual Status print_raw(const std::optional<std::string>& printer, const RawDocument& document,
                             const LogSink& log) = 0;

    // What stands between `printer` (the default destination when none is
    // named) and a printed ticket, found out within a short, fixed time.
    // Logs nothing: the page asks for it every few seconds.
    virtual PrinterCondition printer_status(const std::optional<std::string>& printer) = 0;
};

}  // namespace turnora::platform
