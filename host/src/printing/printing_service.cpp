#include "printing/printing_service.h"

#include <utility>

#include "ticket/ticket_document.h"

namespace turnora::printing {

PrintingService::PrintingService(LogSink log)
    : PrintingService(std::move(log), native_printing_platform()) {}

PrintingService::PrintingService(LogSink log, PrintingPlatform platform)
    : log_(std::move(log)), platform_(std::move(platform)) {}

Result<std::vector<bridge::PrinterInfo>> PrintingService::get_printers() const {
    return discover_printers(*platform_.listing, platform_.discovery, log_);
}

Status PrintingService::print_ticket(const AppHandle& app,
                                     const bridge::PrintTicketPayload& payload) const {
    log_("[print_ticket] payload: " + bridge::describe(payload));
    const std::vector<std::uint8_t> bytes = ticket::build_ticket_bytes(payload, app, log_);
    DeliveryTools tools{*platform_.spooler, *platform_.runner, platform_.temp_dir(),
                        platform_.child_bound};
    return deliver_ticket(bytes, payload.ticket_id, payload.printer_name, platform_.delivery, tools,
                          log_);
}

}  // namespace turnora::printing
