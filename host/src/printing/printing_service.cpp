#include "printing/printing_service.h"

#include <memory>
#include <utility>

#include "platform/files.h"
#include "platform/native.h"
#include "printing/delivery.h"
#include "printing/logo_lookup.h"
#include "ticket/ticket_document.h"

namespace turnora::printing {

std::vector<std::uint8_t> build_ticket_bytes(
    const bridge::PrintTicketPayload& payload,
    const std::vector<std::filesystem::path>& logo_candidates, const LogSink& log) {
    return ticket::compose_ticket_bytes(payload, find_logo_block(logo_candidates), log);
}

PrintingService::PrintingService(LogSink log, std::shared_ptr<platform::PrintSystem> print_system,
                                 std::vector<std::filesystem::path> logo_candidates,
                                 std::function<std::filesystem::path()> ticket_folder)
    : log_(std::move(log)),
      print_system_(std::move(print_system)),
      logo_candidates_(std::move(logo_candidates)),
      logo_cache_(std::make_shared<LogoCache>(log_)),
      ticket_folder_(std::move(ticket_folder)) {}

PrintingService PrintingService::native(LogSink log, const AppHandle& app) {
    return {std::move(log), platform::make_native_print_system(), logo_candidates(app),
            platform::user_temp_dir};
}

Result<std::vector<bridge::PrinterInfo>> PrintingService::get_printers() const {
    log_("[get_printers] Iniciando busca de impressoras");
    return print_system_->list_printers(log_);
}

Status PrintingService::print_ticket(const bridge::PrintTicketPayload& payload) const {
    log_("[print_ticket] payload: " + bridge::describe(payload));
    const std::vector<std::uint8_t> bytes =
        ticket::compose_ticket_bytes(payload, logo_cache_->block_for(logo_candidates_), log_);
    return deliver_ticket(bytes, payload.ticket_id, payload.printer_name, *print_system_,
                          ticket_folder_(), log_);
}

}  // namespace turnora::printing
