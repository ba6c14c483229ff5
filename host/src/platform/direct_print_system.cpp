/*
 * Adds directly attached printers to another print system. Names that looks_direct accepts are
 * handled here, by opening a link and talking ESC/POS; other names, and requests without a name,
 * go to the inner system. Printing and status checks share the same status questions, which
 * escpos_reasons turns into reason keywords.
 */
#include "platform/direct_print_system.h"

#include <algorithm>
#include <string>

namespace turnora::platform {

Result<std::vector<model::PrinterInfo>> DirectPrintSystem::list_printers(const LogSink& log) {
    using Printers = std::vector<model::PrinterInfo>;
    std::vector<std::string> direct = ports_->usb_printers();
    // A configured printer that was also found on USB is listed once.
    for (const std::string& name : configured_) {
        if (std::find(direct.begin(), direct.end(), name) == direct.end()) {
            direct.push_back(name);
        }
    }
    Result<Printers> listed = inner_->list_printers(log);
    if (!listed) {
        // With no direct printer to offer, the inner system's error is the answer.
        if (direct.empty()) {
            return listed;
        }
        // A kiosk that prints without CUPS still lists its own printers.
        log.warning("[direct] " + listed.error());
    }
    Printers printers = listed ? std::move(listed).value() : Printers{};
    for (const std::string& name : direct) {
        const bool known = std::any_of(printers.begin(), printers.end(),
                                       [&](const model::PrinterInfo& p) { return p.name == name; });
        if (!known) {
            log("[direct] Impressora direta encontrada: " + name);
            // Printers added here are not marked as the default.
            printers.push_back({name, false});
        }
    }
    return Result<Printers>::ok(std::move(printers));
}

Status DirectPrintSystem::print_raw(const std::optional<std::string>& printer,
                                    const RawDocument& document, const LogSink& log) {
    if (!printer || !looks_direct(*printer)) {
        return inner_->print_raw(printer, document, log);
    }
    const Result<DirectAddress> address = direct_address(*printer, configured_);
    if (!address) {
        return Status::fail("Erro ao abrir impressora direta: " + address.error());
    }
    // One deadline covers opening, writing and the first answer, so time spent opening leaves less
    // for the rest.
    const Deadline deadline(bounds_.delivery);
    auto link = ports_->open(address.value(), deadline.remaining());
    if (!link) {
        return Status::fail("Erro ao abrir impressora direta: " + link.error());
    }
    const std::string failure = "Erro ao enviar para impressora direta: " + address.value().name;
    DirectLink& printer_link = *link.value();
    if (const Status written = printer_link.write_all(document.bytes, deadline); !written) {
        return Status::fail(failure + ": " + written.error());
    }
    // Status requests are answered in the order they come, so an answer to
    // one sent after the ticket says that the printer read the whole ticket.
    EscposStatus answers;
    // Waits for the shorter of the two limits: with 800 ms left of the delivery time, a longer
    // acknowledge limit is cut to 800 ms.
    answers.printer = printer_link.ask(StatusRequest::printer,
                                       std::min(bounds_.acknowledge, deadline.remaining()));
    // Without this answer nothing shows that the printer read the ticket, so the job is reported
    // as failed even though all bytes were written.
    if (!answers.printer) {
        return Status::fail(failure +
                            ": a impressora não confirmou o recebimento da senha (sem resposta "
                            "depois do envio)");
    }
    answers.offline_cause = printer_link.ask(StatusRequest::offline_cause, bounds_.answer);
    // The paper question is skipped once the printer has stopped answering, which saves a further
    // wait.
    if (answers.offline_cause) {
        answers.paper = printer_link.ask(StatusRequest::paper, bounds_.answer);
    }
    printer_link.end_job(deadline);
    for (const std::string& found : escpos_reasons(answers)) {
        // Reasons that do not stop printing are passed over here, and the ticket still counts as
        // printed.
        if (stops_printing(found)) {
            return Status::fail(failure + ": a impressora não imprimiu a senha (" + found + ")");
        }
    }
    log("[print_ticket] sent raw to printer " + address.value().name + " (written " +
        std::to_string(document.bytes.size()) + " bytes)");
    return ok_status();
}

PrinterCondition DirectPrintSystem::printer_status(const std::optional<std::string>& printer) {
    if (!printer || !looks_direct(*printer)) {
        return inner_->printer_status(printer);
    }
    PrinterCondition condition{*printer, {}};
    const Result<DirectAddress> address = direct_address(*printer, configured_);
    if (!address) {
        // A name that looks direct but gives no address is reported as unknown, whereas one that
        // cannot be opened is reported as offline.
        condition.reasons.emplace_back(reason::unknown_printer);
        return condition;
    }
    auto link = ports_->open(address.value(), bounds_.open_for_status);
    if (!link) {
        condition.reasons.emplace_back(reason::offline);
        return condition;
    }
    EscposStatus answers;
    // A printer that does not answer one request will not answer the next.
    answers.printer = link.value()->ask(StatusRequest::printer, bounds_.answer);
    // Each question depends on the answer before it, so a silent printer costs one wait of
    // bounds_.answer and not three.
    if (answers.printer) {
        answers.offline_cause = link.value()->ask(StatusRequest::offline_cause, bounds_.answer);
    }
    if (answers.offline_cause) {
        answers.paper = link.value()->ask(StatusRequest::paper, bounds_.answer);
    }
    condition.reasons = escpos_reasons(answers);
    return condition;
}

}  // namespace turnora::platform
