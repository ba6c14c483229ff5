#include "platform/linux/cups_print_system.h"

#include <charconv>
#include <string>

#include "common/utf8.h"
#include "platform/deadline.h"
#include "platform/files.h"
#include "platform/linux/cups_status.h"
#include "platform/print_command.h"

namespace turnora::platform {

namespace {

constexpr PrintCommandTexts kNamedLpTexts{
    "Erro ao executar lp print fallback: ", "Erro ao enviar para impressora (lp fallback): ",
    "[print_ticket] sent raw to printer via lp command (fallback)"};

constexpr PrintCommandTexts kDefaultLpTexts{
    "Erro ao executar lp: ", "Erro ao iniciar impressão (lp): ",
    "[print_ticket] print started (lp default destination)"};

constexpr std::string_view kUnreachablePrefix = "Erro ao conectar ao CUPS: ";

}  // namespace

std::optional<LpJob> lp_job(std::string_view output) {
    constexpr std::string_view kLead = "request id is ";
    const std::size_t start = output.find(kLead);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view request = output.substr(start + kLead.size());
    request = request.substr(0, request.find_first_of(" \n"));
    const std::size_t dash = request.rfind('-');
    if (dash == std::string_view::npos || dash == 0) {
        return std::nullopt;
    }
    LpJob job{std::string(request.substr(0, dash)), 0};
    const std::string_view digits = request.substr(dash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), job.id);
    if (error != std::errc() || end != digits.data() + digits.size() || job.id <= 0) {
        return std::nullopt;
    }
    return job;
}

Result<std::vector<bridge::PrinterInfo>> CupsPrintSystem::list_printers(const LogSink& log) {
    using Printers = std::vector<bridge::PrinterInfo>;
    log("[Linux] Listando destinos CUPS");
    QueueListing listing = scheduler_->list_queues();
    const std::string reason = utf8::make_valid(listing.reason);
    switch (listing.outcome) {
        case QueueListing::Outcome::unreachable:
            return Result<Printers>::fail(std::string(kUnreachablePrefix) + reason);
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

void CupsPrintSystem::follow(int job_id, const std::string& queue) {
    if (follower_ && job_id > 0) {
        follower_->follow(job_id, queue);
    }
}

Status CupsPrintSystem::print_to_default(const RawDocument& document, const Deadline& deadline,
                                         const LogSink& log) {
    // lp cannot tell a scheduler that is down from a missing default ("No
    // default destination."), so the scheduler is asked first.
    const QueueState destination = scheduler_->queue_state(std::nullopt, deadline.remaining());
    if (destination.outcome == QueueState::Outcome::unreachable) {
        return Status::fail(std::string(kUnreachablePrefix) + destination.reason);
    }
    std::string output;
    Status printed = run_print_command(*runner_, {"lp", {"-o", "raw", path_text(document.file)}},
                                       deadline.remaining(), kDefaultLpTexts, log, &output);
    if (printed) {
        if (const std::optional<LpJob> job = lp_job(output)) {
            follow(job->id, job->queue);
        }
    }
    return printed;
}

Status CupsPrintSystem::print_raw(const std::optional<std::string>& printer,
                                  const RawDocument& document, const LogSink& log) {
    const Deadline deadline(bounds_.delivery);
    if (!printer) {
        return print_to_default(document, deadline, log);
    }
    const RawJobOutcome job =
        scheduler_->print_raw_job(*printer, document.title, document.bytes, deadline.remaining());
    switch (job.outcome) {
        case RawJobOutcome::Outcome::unreachable:
            log("[print_ticket] CUPS printer lookup: scheduler unreachable at " + job.reason);
            return Status::fail(std::string(kUnreachablePrefix) + job.reason);
        case RawJobOutcome::Outcome::no_queue: {
            log("[print_ticket] CUPS printer lookup: " + job.reason);
            log("[print_ticket] CUPS printer lookup failed, falling back to lp");
            std::string output;
            Status printed = run_print_command(
                *runner_, {"lp", {"-d", *printer, "-o", "raw", path_text(document.file)}},
                deadline.remaining(), kNamedLpTexts, log, &output);
            if (printed) {
                if (const std::optional<LpJob> lp = lp_job(output)) {
                    follow(lp->id, lp->queue);
                }
            }
            return printed;
        }
        case RawJobOutcome::Outcome::refused:
            return Status::fail(job.reason + " falhou");
        case RawJobOutcome::Outcome::printed:
            break;
    }
    follow(job.job_id, *printer);
    log("[print_ticket] sent raw to printer via cupsWriteRequestData (written " +
        std::to_string(document.bytes.size()) + " bytes)");
    return ok_status();
}

PrinterCondition CupsPrintSystem::printer_status(const std::optional<std::string>& printer) {
    const QueueState state = scheduler_->queue_state(printer, bounds_.status);
    PrinterCondition condition;
    // A named printer keeps the name the page holds; the default destination
    // is named by the scheduler.
    condition.name = printer ? *printer : state.name;
    condition.reasons = cups_reasons(state);
    if (follower_ && state.outcome == QueueState::Outcome::found) {
        for (std::string& reason : follower_->reasons(state.name)) {
            condition.reasons.push_back(std::move(reason));
        }
    }
    return condition;
}

}  // namespace turnora::platform
