/*
 * Carries requests for printers, tickets, the test page and printer status to one shared print
 * system. A ticket is composed, delivered, logged and told to the health events; a status is
 * derived from the printer's condition, logged if it changed, and told to the same health events.
 * Copies of the service share the logo cache and the memory of past statuses, which the const
 * methods can still update through their pointers.
 */
#include "printing/printing_service.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "common/quoted_text.h"
#include "platform/files.h"
#include "platform/native.h"
#include "printing/delivery.h"
#include "printing/logo_lookup.h"
#include "printing/printer_status.h"
#include "ticket/test_page.h"
#include "ticket/ticket_document.h"

namespace turnora::printing {

std::vector<std::uint8_t> build_ticket_bytes(
    const model::PrintTicketPayload& payload,
    const std::vector<std::filesystem::path>& logo_candidates, const LogSink& log,
    const std::optional<escpos::CodeTable>& code_table) {
    // Searches the candidates itself on each call, whereas print_ticket gets its block through
    // logo_cache_.
    return ticket::compose_ticket_bytes(payload, find_logo_block(logo_candidates), log, code_table);
}

// The last status given for each printer, so that only changes are logged
// (the page asks every few seconds). Holds a handful of printers at most.
struct PrintingService::StatusLog {
    // Guards last, which copies of the service reach through the same shared StatusLog.
    std::mutex mutex;
    // Printer name to summary text. The summary includes the reasons, so a new reason is a change
    // even when the state stays the same.
    std::map<std::string, std::string, std::less<>> last;

    // The line to log when `status` differs from the last one for its printer.
    std::optional<std::string> changed(const model::PrinterStatus& status) {
        std::string summary(model::state_name(status.state));
        if (!status.reasons.empty()) {
            summary += " (";
            for (std::size_t i = 0; i < status.reasons.size(); ++i) {
                summary += (i == 0 ? "" : ", ") + status.reasons[i];
            }
            summary += ")";
        }
        // Taken only now: the summary is built from the argument alone, so the lock covers just
        // the map.
        const std::lock_guard lock(mutex);
        if (const auto known = last.find(status.name); known != last.end()) {
            if (known->second == summary) {
                return std::nullopt;
            }
        } else if (last.size() >= 16) {
            // A seventeenth name empties the map before it goes in, which bounds it at 16 entries.
            // Forgotten printers are logged once more at their next check.
            last.clear();
        }
        last[status.name] = summary;
        return "[get_printer_status] " + (status.name.empty() ? "(padrão)" : status.name) + ": " +
               summary;
    }
};

// Members are initialised in the order of their declaration, so log_ is ready when logo_cache_ is
// made from it. The parameter log has been moved from by then and must not be used there.
PrintingService::PrintingService(LogSink log, std::shared_ptr<platform::PrintSystem> print_system,
                                 std::vector<std::filesystem::path> logo_candidates,
                                 std::function<std::filesystem::path()> ticket_folder,
                                 std::shared_ptr<model::HealthEvents> health,
                                 std::optional<escpos::CodeTable> code_table)
    : log_(std::move(log)),
      print_system_(std::move(print_system)),
      logo_candidates_(std::move(logo_candidates)),
      logo_cache_(std::make_shared<LogoCache>(log_)),
      ticket_folder_(std::move(ticket_folder)),
      health_(std::move(health)),
      code_table_(code_table),
      status_log_(std::make_shared<StatusLog>()) {}

PrintingService PrintingService::native(LogSink log, const AppHandle& app,
                                        std::string_view direct_printers,
                                        std::shared_ptr<model::HealthEvents> health,
                                        std::optional<escpos::CodeTable> code_table) {
    // Has to come before the return statement, which moves log away.
    auto print_system = platform::make_native_print_system(log, direct_printers);
    return {std::move(log),          std::move(print_system), logo_candidates(app),
            platform::ticket_folder, std::move(health),       code_table};
}

Result<std::vector<model::PrinterInfo>> PrintingService::get_printers() const {
    log_("[get_printers] Iniciando busca de impressoras");
    return print_system_->list_printers(log_);
}

Status PrintingService::print_ticket(const model::PrintTicketPayload& payload) const {
    log_("[print_ticket] payload: " + model::describe(payload));
    const std::vector<std::uint8_t> bytes = ticket::compose_ticket_bytes(
        payload, logo_cache_->block_for(logo_candidates_), log_, code_table_);
    // The outcome is held back rather than returned at once, so that a failure also reaches the
    // log and the health events.
    Status outcome = deliver_ticket(bytes, payload.ticket_id, payload.printer_name, *print_system_,
                                    ticket_folder_(), log_);
    const std::string ticket = "[print_ticket] ticket " +
                               std::string(logged_part(payload.ticket_label)) + " (id " +
                               std::to_string(payload.ticket_id) + ")";
    if (outcome) {
        log_.info(ticket + " printed");
    } else {
        log_.error(ticket + " not printed: " + outcome.error());
    }
    health_->ticket_printed(outcome);
    return outcome;
}

Status PrintingService::print_code_page_test(const std::optional<std::string>& printer) const {
    const std::vector<std::uint8_t> bytes = ticket::compose_code_page_test();
    // Written before printing because print_raw is handed the file's path along with the bytes; if
    // the write fails, nothing is sent to the printer.
    const Result<std::filesystem::path> file =
        platform::write_private_file(ticket_folder_(), std::string(code_page_test_file), bytes);
    if (!file) {
        return Status::fail("Erro ao escrever arquivo temporário: " + file.error());
    }
    // The result goes to the caller alone; unlike a ticket's outcome it is not told to health_.
    return print_system_->print_raw(printer, {code_page_test_title, bytes, file.value()}, log_);
}

}  // namespace turnora::printing

namespace turnora::printing {

model::PrinterStatus PrintingService::get_printer_status(
    const std::optional<std::string>& printer) const {
    model::PrinterStatus status = printer_status_from(print_system_->printer_status(printer));
    if (const std::optional<std::string> line = status_log_->changed(status)) {
        // A printer that cannot print, or asks for a look, is the operator's
        // to see; one that is ready again is news.
        log_.write(status.state == model::PrinterState::ready ? LogLevel::info : LogLevel::warning,
                   *line);
    }
    // Told on every check, also when the status is unchanged and nothing was logged.
    health_->printer_checked(status);
    return status;
}

}  // namespace turnora::printing
