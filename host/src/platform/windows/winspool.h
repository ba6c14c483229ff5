#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/windows/spooler_status.h"

namespace turnora::platform {

// The Windows print spooler's calls for one raw document, one method each, so
// that the order in which the print system makes them is tested on any
// machine. Win32Spooler is the real one.

// A printer opened with OpenPrinterW; destroying it is ClosePrinter.
class WinspoolPrinter {
  public:
    WinspoolPrinter() = default;
    WinspoolPrinter(const WinspoolPrinter&) = delete;
    WinspoolPrinter& operator=(const WinspoolPrinter&) = delete;
    virtual ~WinspoolPrinter() = default;

    // StartDocPrinterW with a level-1 record of data type RAW named `title`.
    virtual bool start_doc(std::string_view title) = 0;
    // StartPagePrinter.
    virtual bool start_page() = 0;
    // WritePrinter, once: the spooler's count of bytes written (which may be
    // below bytes.size()), or nothing when it refuses.
    virtual std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
    // EndPagePrinter and EndDocPrinter; false when the spooler refuses.
    virtual bool end_page() = 0;
    virtual bool end_doc() = 0;
    // GetPrinterW, level 2: the printer's status flags, attributes and jobs;
    // nothing when the spooler refuses.
    virtual std::optional<SpoolerPrinterState> state() = 0;
};

class Winspool {
  public:
    Winspool() = default;
    Winspool(const Winspool&) = delete;
    Winspool& operator=(const Winspool&) = delete;
    virtual ~Winspool() = default;

    // OpenPrinterW on the printer named exactly `name`; nothing when it fails.
    virtual std::unique_ptr<WinspoolPrinter> open(std::string_view name) = 0;
    // GetDefaultPrinterW: the default printer's name; nothing when there is none.
    virtual std::optional<std::string> default_printer() = 0;
};

}  // namespace turnora::platform
