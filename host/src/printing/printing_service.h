#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "bridge/print_ticket_payload.h"
#include "bridge/printer_info.h"
#include "printing/delivery.h"
#include "printing/printers.h"
#include "common/app_handle.h"
#include "common/log.h"
#include "common/result.h"
#include "platform/printer_listing.h"
#include "platform/process.h"
#include "platform/spooler.h"

namespace turnora::printing {

// Everything the printing service reaches the world through, with the texts
// that name it. native_printing_platform() is this machine's.
struct PrintingPlatform {
    std::shared_ptr<platform::Spooler> spooler;
    std::shared_ptr<platform::ProcessRunner> runner;
    std::shared_ptr<platform::PrinterListingSource> listing;
    DeliveryProfile delivery;
    DiscoveryTexts discovery;
    std::function<std::filesystem::path()> temp_dir;  // asked anew for every ticket
    std::chrono::milliseconds child_bound = platform::default_child_bound;
};

PrintingPlatform native_printing_platform();

// The bytes `print_ticket` sends for `payload`: the logo looked for among
// `logo_candidates` (anew), then the whole ticket composed. Never fails.
std::vector<std::uint8_t> build_ticket_bytes(
    const bridge::PrintTicketPayload& payload,
    const std::vector<std::filesystem::path>& logo_candidates, const LogSink& log);

// `get_printers` and `print_ticket` on this platform's print spooler.
class PrintingService {
  public:
    PrintingService(LogSink log, PrintingPlatform platform,
                    std::vector<std::filesystem::path> logo_candidates);

    // This machine's printing, with the logo where `app` and the working
    // folder say.
    static PrintingService native(LogSink log, const AppHandle& app);

    // The installed printers in listing order, or one failure text.
    [[nodiscard]] Result<std::vector<bridge::PrinterInfo>> get_printers() const;
    // Composes the ticket and delivers it; fails with one text.
    [[nodiscard]] Status print_ticket(const bridge::PrintTicketPayload& payload) const;

  private:
    LogSink log_;
    PrintingPlatform platform_;
    std::vector<std::filesystem::path> logo_candidates_;
};

}  // namespace turnora::printing
