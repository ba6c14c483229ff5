#include "printing/printing_service.h"

#include <utility>

#include "printing/logo_lookup.h"
#include "ticket/ticket_document.h"

namespace turnora::printing {

std::vector<std::uint8_t> build_ticket_bytes(
    const bridge::PrintTicketPayload& payload,
    const std::vector<std::filesystem::path>& logo_candidates, const LogSink& log) {
    return ticket::compose_ticket_bytes(payload, find_logo_block(logo_candidates), log);
}

PrintingService::PrintingService(LogSink log, PrintingPlatform platform,
                                 std::vector<std::filesystem::path> logo_candidates)
    : log_(std::move(log)),
      platform_(std::move(platform)),
      logo_candidates_(std::move(logo_candidates)) {}

PrintingService PrintingService::native(LogSink log, const AppHandle& app) {
    return {std::move(log), native_printing_platform(), logo_candidates(app)};
}

Result<std::vector<bridge::PrinterInfo>> PrintingService::get_printers() const {
    return discover_printers(*platform_.listing, platform_.discovery, log_);
}

Status PrintingService::print_ticket(const bridge::PrintTicketPayload& payload) const {
    log_("[print_ticket] payload: " + bridge::describe(payload));
    const std::vector<std::uint8_t> bytes = build_ticket_bytes(payload, logo_candidates_, log_);
    DeliveryTools tools{*platform_.spooler, *platform_.runner, platform_.temp_dir(),
                        platform_.child_bound};
    return deliver_ticket(bytes, payload.ticket_id, payload.printer_name, platform_.delivery, tools,
                          log_);
}

}  // namespace turnora::printing
