#include "commands/printing_service.h"

#include <utility>

namespace turnora::commands {

PrintingService::PrintingService(LogSink log) : log_(std::move(log)) {}

Result<std::vector<bridge::PrinterInfo>> PrintingService::get_printers() const {
    log_("[get_printers] Iniciando busca de impressoras");
    return Result<std::vector<bridge::PrinterInfo>>::fail(
        "Listagem de impressoras ainda não disponível nesta versão");
}

Status PrintingService::print_ticket(const AppHandle& /*app*/,
                                     const bridge::PrintTicketPayload& payload) const {
    log_("[print_ticket] payload: " + bridge::describe(payload));
    return Status::fail("Impressão ainda não disponível nesta versão");
}

}  // namespace turnora::commands
