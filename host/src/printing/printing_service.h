#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/app_handle.h"
#include "common/log.h"
#include "common/result.h"
#include "escpos/code_pages.h"
#include "model/health_events.h"
#include "model/print_ticket_payload.h"
#include "model/printer_info.h"
#include "model/printer_status.h"
#include "platform/print_system.h"
#include "printing/logo_cache.h"

namespace turnora::printing {

// The bytes `print_ticket` sends for `payload`: the logo looked for among
// `logo_candidates` (anew), then the whole ticket composed, in `code_table`
// (none: 7-bit ASCII). Never fails.
std::vector<std::uint8_t> build_ticket_bytes(
    const model::PrintTicketPayload& payload,
    const std::vector<std::filesystem::path>& logo_candidates, const LogSink& log,
    const std::optional<escpos::CodeTable>& code_table = std::nullopt);

// The name the code page test page has in the printer's queue, and its file
// in the ticket folder.
inline constexpr std::string_view code_page_test_title = "Turnora Code Page Test";
inline constexpr std::string_view code_page_test_file = "code_page_test.bin";

// `get_printers`, `get_printer_status` and `print_ticket` on a print system.
// The logo is looked for anew for every ticket, but its block is made again
// only when the file found changes. Every printer status found and every
// ticket's outcome is told to `health`.
class PrintingService {
  public:
    // `ticket_folder` is asked anew for every ticket; it is made private to
    // this user and keeps the newest tickets only (see delivery.h). Tickets
    // are printed in `code_table` (none: 7-bit ASCII).
    PrintingService(LogSink log, std::shared_ptr<platform::PrintSystem> print_system,
                    std::vector<std::filesystem::path> logo_candidates,
                    std::function<std::filesystem::path()> ticket_folder,
                    std::shared_ptr<model::HealthEvents> health,
                    std::optional<escpos::CodeTable> code_table = std::nullopt);

    // This machine's print system with the operator's `direct_printers` (the
    // settings file's list), the logo where `app` and the working folder say,
    // the ticket files in the user's private ticket folder, the tickets in the
    // settings file's `code_table`.
    static PrintingService native(LogSink log, const AppHandle& app,
                                  std::string_view direct_printers,
                                  std::shared_ptr<model::HealthEvents> health,
                                  std::optional<escpos::CodeTable> code_table = std::nullopt);

    // The installed printers in listing order, or one failure text.
    [[nodiscard]] Result<std::vector<model::PrinterInfo>> get_printers() const;
    // Composes the ticket and delivers it; fails with one text.
    [[nodiscard]] Status print_ticket(const model::PrintTicketPayload& payload) const;
    // Prints the code page test page (ticket/test_page.h) on `printer` (none:
    // the default destination) the way print_ticket prints a ticket, its file
    // code_page_test_file in the ticket folder; fails with one text.
    [[nodiscard]] Status print_code_page_test(const std::optional<std::string>& printer) const;
    // Whether a ticket can be printed on `printer` (none: the default
    // destination) now. A change from the last answer for that printer is
    // logged.
    [[nodiscard]] model::PrinterStatus get_printer_status(
        const std::optional<std::string>& printer) const;

  private:
    LogSink log_;
    std::shared_ptr<platform::PrintSystem> print_system_;
    std::vector<std::filesystem::path> logo_candidates_;
    // Shared by copies of the service; it locks itself.
    std::shared_ptr<LogoCache> logo_cache_;
    std::function<std::filesystem::path()> ticket_folder_;
    std::shared_ptr<model::HealthEvents> health_;
    std::optional<escpos::CodeTable> code_table_;
    struct StatusLog;
    std::shared_ptr<StatusLog> status_log_;
};

}  // namespace turnora::printing
