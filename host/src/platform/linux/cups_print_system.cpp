#include "platform/linux/cups_print_system.h"

#include <string>

#include "common/utf8.h"
#include "platform/files.h"
#include "platform/print_command.h"

namespace turnora::platform {

namespace {

constexpr PrintCommandTexts kNamedLpTexts{
    "Erro ao executar lp print fallback: ", "Erro ao enviar para impressora (lp fallback): ",
    "[print_ticket] sent raw to printer via lp command (fallback)"};

constexpr PrintCommandTexts kDefaultLpTexts{
    "Erro ao executar lp: ", "Erro ao iniciar impressão (lp): ",
    "[print_ticket] print started (lp default destination)"};

}  // namespace

Result<std::vector<bridge::PrinterInfo>> CupsPrintSystem::list_printers(const LogSink& log) {
    using Printers = std::vector<bridge::PrinterInfo>;
    log("[Linux] Listando destinos CUPS");
    QueueListing listing = scheduler_->list_queues();
    const std::string reason = utf8::make_valid(listing.reason);
    switch (listing.outcome) {
        case QueueListing::Outcome::unreachable:
            return Result<Printers>::fail("Erro ao conectar ao CUPS: " + reason);
        case QueueListing::Outcome::refused:
            log("[Linux] Erro do CUPS: " + reason);
            return Result<Printers>::fail("CUPS error: " + reason);
        case QueueListing::Outcome::listed:
            break;
    }
    Printers printers;
    for (bridge::PrinterInfo& queue : listing.queues) {
        queue.name = utf8::make_valid(queue.name);
        log("[Linux] Impressora encontrada: " + queue.name +
            " (default: " + (queue.is_default ? "true" : "false") + ")");
        printers.push_back(std::move(queue));
    }
    log("[Linux] Total de impressoras: " + std::to_string(printers.size()));
    return Result<Printers>::ok(std::move(printers));
}

Status CupsPrintSystem::print_raw(const std::optional<std::string>& printer,
                                  const RawDocument& document, const LogSink& log) {
    const std::string file = path_text(document.file);
    if (!printer) {
        return run_print_command(*runner_, {"lp", {"-o", "raw", file}}, child_bound_,
                                 kDefaultLpTexts, log);
    }
    const RawJobOutcome job = scheduler_->print_raw_job(*printer, document.title, document.bytes);
    switch (job.outcome) {
        case RawJobOutcome::Outcome::no_queue:
            log("[print_ticket] CUPS printer lookup: " + job.reason);
            log("[print_ticket] CUPS printer lookup failed, falling back to lp");
            return run_print_command(*runner_, {"lp", {"-d", *printer, "-o", "raw", file}},
                                     child_bound_, kNamedLpTexts, log);
        case RawJobOutcome::Outcome::refused:
            return Status::fail(job.reason + " falhou");
        case RawJobOutcome::Outcome::printed:
            break;
    }
    log("[print_ticket] sent raw to printer via cupsWriteRequestData (written " +
        std::to_string(document.bytes.size()) + " bytes)");
    return ok_status();
}

}  // namespace turnora::platform
