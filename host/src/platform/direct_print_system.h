#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/deadline.h"
#include "platform/direct_printer.h"
#include "platform/escpos_status.h"
#include "platform/print_system.h"

namespace turnora::platform {

// One open connection to a direct printer.
class DirectLink {
  public:
    DirectLink() = default;
    DirectLink(const DirectLink&) = delete;
    DirectLink& operator=(const DirectLink&) = delete;
    virtual ~DirectLink() = default;  // closes it

    // Writes all of `bytes` before `deadline`; fails with the system's words,
    // or the timeout text.
    virtual Status write_all(std::span<const std::uint8_t> bytes, const Deadline& deadline) = 0;
    // Sends DLE EOT `request` and gives the printer's answer, or none when no
    // answer came within `bound` (or the printer ended the connection).
    virtual std::optional<std::uint8_t> ask(StatusRequest request,
                                            std::chrono::milliseconds bound) = 0;
    // Lets the printer see the end of the job (a connection is half-closed,
    // and what the printer still sends is read before closing, so the close
    // resets nothing), at most until `deadline`.
    virtual void end_job(const Deadline& deadline) = 0;
};

// Where direct printers are reached: the system's devices and sockets.
class DirectPorts {
  public:
    DirectPorts() = default;
    DirectPorts(const DirectPorts&) = delete;
    DirectPorts& operator=(const DirectPorts&) = delete;
    virtual ~DirectPorts() = default;

    // Opens the device or connects to the address within `bound`; fails with
    // the address and the system's words.
    virtual Result<std::unique_ptr<DirectLink>> open(const DirectAddress& address,
                                                     std::chrono::milliseconds bound) = 0;
    // The USB printer class devices present now (/dev/usb/lpN), in order.
    virtual std::vector<std::string> usb_printers() = 0;
};

// How long direct printers may take.
struct DirectBounds {
    std::chrono::milliseconds delivery{30'000};  // opening and writing one ticket
    // The printer's first answer after a ticket: it comes once the printer
    // has read the whole ticket, which a printer with a small buffer does
    // only as fast as it prints.
    std::chrono::milliseconds acknowledge{5'000};
    std::chrono::milliseconds open_for_status{1'000};
    std::chrono::milliseconds answer{800};  // each status request
};

// Direct printers in front of a print system: a name that is a device path
// or tcp://HOST:PORT is written to raw and asked for its status with ESC/POS
// real-time requests; every other name, and no name, goes to `inner`. A
// ticket counts as printed only when the printer took it: every byte
// written, then the printer's answers to the status requests that follow the
// ticket, showing no paper end, open cover, error or offline state. The
// listing is the inner one followed by the USB printers found and the direct
// printers the operator named (`configured`, see direct_printer_list).
class DirectPrintSystem final : public PrintSystem {
  public:
    DirectPrintSystem(std::shared_ptr<PrintSystem> inner, std::shared_ptr<DirectPorts> ports,
                      std::vector<std::string> configured, DirectBounds bounds = {})
        : inner_(std::move(inner)),
          ports_(std::move(ports)),
          configured_(std::move(configured)),
          bounds_(bounds) {}

    Result<std::vector<model::PrinterInfo>> list_printers(const LogSink& log) override;
    Status print_raw(const std::optional<std::string>& printer, const RawDocument& document,
                     const LogSink& log) override;
    PrinterCondition printer_status(const std::optional<std::string>& printer) override;

  private:
    std::shared_ptr<PrintSystem> inner_;
    std::shared_ptr<DirectPorts> ports_;
    std::vector<std::string> configured_;
    DirectBounds bounds_;
};

}  // namespace turnora::platform
