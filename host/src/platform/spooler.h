#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace turnora::platform {

// The name of the spooler call that refused a step ("StartDocPrinterW",
// "cupsCreateJob", ...), so that the caller can say which call failed.
using RefusingCall = std::string;

// A printer opened in the spooler. Destroying it closes the printer, so a
// handle is released on every path. The caller ends what it starts: every
// started page with end_page(), every started document with end_document(),
// page before document, both before the printer goes away.
class PrinterConnection {
  public:
    PrinterConnection() = default;
    PrinterConnection(const PrinterConnection&) = delete;
    PrinterConnection& operator=(const PrinterConnection&) = delete;
    virtual ~PrinterConnection() = default;

    // Starts a document of data type RAW named `title`: the bytes reach the
    // printer unchanged. Fails with the refusing call's name.
    virtual Result<Unit> start_document(std::string_view title) = 0;
    // Fails with the refusing call's name.
    virtual Result<Unit> start_page() = 0;
    // Sends `bytes` in one call; gives the spooler's count of bytes written,
    // which may be below bytes.size(). Fails with the refusing call's name.
    virtual Result<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
    virtual void end_page() = 0;
    // Hands the document to the spooler. A spooler that only accepts the job
    // here (CUPS) fails with the refusing call's name; others always succeed.
    virtual Result<Unit> end_document() = 0;
};

// The print spooler of this machine.
class Spooler {
  public:
    Spooler() = default;
    Spooler(const Spooler&) = delete;
    Spooler& operator=(const Spooler&) = delete;
    virtual ~Spooler() = default;

    // Opens the printer named exactly `name` (no trimming). Fails with the
    // spooler's description when it does not know the name or cannot be reached.
    virtual Result<std::unique_ptr<PrinterConnection>> open(std::string_view name) = 0;
};

}  // namespace turnora::platform
