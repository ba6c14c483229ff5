/*
 * Prints raw documents through the scheduler, with lp for a queue it does not know or when no
 * printer is named, and judges a ticket by how its job ends, not by its submission. print_raw()
 * sends the document, hands the job to the follower and polls it; a job that runs out of time goes
 * to give_up(), which cancels it and may leave a printer check on the queue. printer_status()
 * finds that check again and cancels it once the device answers well, so the queue itself carries
 * this state from one call to the next.
 */
#include "platform/linux/cups_print_system.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <thread>

#include "common/utf8.h"
#include "platform/deadline.h"
#include "platform/escpos_status.h"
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

// Takes the word after the lead and splits it at its last dash, since a queue name may hold dashes
// too: "request id is Front-Desk-12 (1 file(s))" gives the queue "Front-Desk" and the number 12.
std::optional<LpJob> lp_job(std::string_view output) {
    constexpr std::string_view kLead = "request id is ";
    const std::size_t start = output.find(kLead);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view request = output.substr(start + kLead.size());
    // With no blank or newline after it, find_first_of gives npos and substr keeps the whole rest.
    request = request.substr(0, request.find_first_of(" \n"));
    const std::size_t dash = request.rfind('-');
    if (dash == std::string_view::npos || dash == 0) {
        return std::nullopt;
    }
    LpJob job{std::string(request.substr(0, dash)), 0};
    const std::string_view digits = request.substr(dash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), job.id);
    // The number must use up all the text: "12x" stops early, an empty text or one too large for
    // int sets the error, and 0 is refused as no job number.
    if (error != std::errc() || end != digits.data() + digits.size() || job.id <= 0) {
        return std::nullopt;
    }
    return job;
}

Result<std::vector<model::PrinterInfo>> CupsPrintSystem::list_printers(const LogSink& log) {
    using Printers = std::vector<model::PrinterInfo>;
    log("[Linux] Listando destinos CUPS");
    QueueListing listing = scheduler_->list_queues();
    // The scheduler's words may be in any encoding; they are made valid UTF-8 before they go into
    // a log line or an error message.
    const std::string reason = utf8::make_valid(listing.reason);
    switch (listing.outcome) {
        case QueueListing::Outcome::unreachable:
            return Result<Printers>::fail(std::string(kUnreachablePrefix) + reason);
        case QueueListing::Outcome::refused:
            log.error("[Linux] Erro do CUPS: " + reason);
            return Result<Printers>::fail("CUPS error: " + reason);
        case QueueListing::Outcome::listed:
            break;
    }
    Printers printers;
    for (model::PrinterInfo& queue : listing.queues) {
        queue.name = utf8::make_valid(queue.name);
        log("[Linux] Impressora encontrada: " + queue.name +
            " (default: " + (queue.is_default ? "true" : "false") + ")");
        printers.push_back(std::move(queue));
    }
    log("[Linux] Total de impressoras: " + std::to_string(printers.size()));
    return Result<Printers>::ok(std::move(printers));
}

// Does nothing without a follower or without a real job number; an id of 0 means that the
// scheduler's answer named no job.
void CupsPrintSystem::follow(int job_id, const std::string& queue) {
    if (follower_ && job_id > 0) {
        follower_->follow(job_id, queue);
    }
}

Result<std::optional<CupsPrintSystem::SentJob>> CupsPrintSystem::send_to_default(
    const RawDocument& document, const Deadline& deadline, const LogSink& log) {
    using Sent = Result<std::optional<SentJob>>;
    // lp cannot tell a scheduler that is down from a missing default ("No
    // default destination."), so the scheduler is asked first.
    const QueueState destination = scheduler_->queue_state(std::nullopt, deadline.remaining());
    // Only an unreachable scheduler ends the print here. One that answers but has no default still
    // goes on to lp, whose own failure is then the one reported.
    if (destination.outcome == QueueState::Outcome::unreachable) {
        return Sent::fail(std::string(kUnreachablePrefix) + destination.reason);
    }
    std::string output;
    const Status printed =
        run_print_command(*runner_, {"lp", {"-o", "raw", path_text(document.file)}},
                          deadline.remaining(), kDefaultLpTexts, log, &output);
    if (!printed) {
        return Sent::fail(printed.error());
    }
    const std::optional<LpJob> job = lp_job(output);
    // lp names the queue that stood behind the default, which the wait and the messages need.
    // Output that cannot be read still counts as sent, only with no job to wait for.
    return Sent::ok(job ? std::optional<SentJob>(SentJob{job->queue, job->id}) : std::nullopt);
}

Result<std::optional<CupsPrintSystem::SentJob>> CupsPrintSystem::send(
    const std::optional<std::string>& printer, const RawDocument& document,
    const Deadline& deadline, const LogSink& log) {
    using Sent = Result<std::optional<SentJob>>;
    if (!printer) {
        return send_to_default(document, deadline, log);
    }
    // The document goes to the scheduler from memory; the copy on disk is used only when lp has to
    // print it.
    const RawJobOutcome job =
        scheduler_->print_raw_job(*printer, document.title, document.bytes, deadline.remaining());
    switch (job.outcome) {
        case RawJobOutcome::Outcome::unreachable:
            log.error("[print_ticket] CUPS printer lookup: scheduler unreachable at " + job.reason);
            return Sent::fail(std::string(kUnreachablePrefix) + job.reason);
        // The one outcome that goes on to lp. An unreachable or refusing scheduler ends the ticket
        // instead, so the document is not sent a second time.
        case RawJobOutcome::Outcome::no_queue: {
            log.warning("[print_ticket] CUPS printer lookup: " + job.reason);
            log.warning("[print_ticket] CUPS printer lookup failed, falling back to lp");
            std::string output;
            const Status printed = run_print_command(
                *runner_, {"lp", {"-d", *printer, "-o", "raw", path_text(document.file)}},
                deadline.remaining(), kNamedLpTexts, log, &output);
            if (!printed) {
                return Sent::fail(printed.error());
            }
            // The queue is taken from lp's words, not from `printer`: for an instance such as
            // "Recibo/80mm" the job belongs to the queue itself.
            const std::optional<LpJob> lp = lp_job(output);
            return Sent::ok(lp ? std::optional<SentJob>(SentJob{lp->queue, lp->id}) : std::nullopt);
        }
        case RawJobOutcome::Outcome::refused:
            log.error("[print_ticket] " + job.reason + " falhou" +
                      (job.words.empty() ? "" : ": " + job.words));
            // Without words from the scheduler, the name of the call that failed is all there is
            // to report.
            if (job.words.empty()) {
                return Sent::fail(job.reason + " falhou");
            }
            return Sent::fail("Erro ao imprimir: o CUPS recusou a senha: " +
                              utf8::make_valid(job.words));
        case RawJobOutcome::Outcome::printed:
            break;
    }
    log("[print_ticket] sent raw to printer via cupsWriteRequestData (written " +
        std::to_string(document.bytes.size()) + " bytes)");
    return Sent::ok(SentJob{*printer, job.job_id});
}

Status CupsPrintSystem::print_raw(const std::optional<std::string>& printer,
                                  const RawDocument& document, const LogSink& log) {
    const Deadline deadline(bounds_.delivery);
    // Both deadlines start now, so the time spent sending counts against the reach as well: with
    // the default 6 s, a send that took 5 s leaves about 1 s to wait for the printer.
    const Deadline reach(bounds_.reach);
    Result<std::optional<SentJob>> sent = send(printer, document, deadline, log);
    if (!sent) {
        return Status::fail(sent.error());
    }
    if (!sent.value()) {
        return ok_status();  // lp did not say which job it made: nothing to wait for
    }
    const SentJob& job = *sent.value();
    // Handed over before the wait, so the follower knows the job however the wait ends.
    follow(job.id, job.queue);
    return await_printed(job, reach, log);
}

// Polls the job until it ends or `reach` passes. A stopped job, a waiting one and a look that gave
// no phase are all treated alike: the loop asks again.
Status CupsPrintSystem::await_printed(const SentJob& job, const Deadline& reach,
                                      const LogSink& log) {
    using namespace std::chrono_literals;
    std::chrono::milliseconds gap{25};
    while (true) {
        // Each look gets what is left of `reach`, but at least 250 ms, so that the last one still
        // has time for an answer, and at most the status bound. std::clamp requires that this
        // bound is not below 250 ms.
        const std::optional<JobPhase> phase = job_phase(
            scheduler_->job_state(job.id, std::clamp(reach.remaining(), 250ms, bounds_.status)));
        // A job the scheduler no longer holds counts as printed, like a completed one.
        if (phase == JobPhase::completed || phase == JobPhase::gone) {
            return ok_status();
        }
        if (phase == JobPhase::canceled || phase == JobPhase::aborted) {
            return Status::fail("Erro ao imprimir: o trabalho " + std::to_string(job.id) + " em " +
                                job.queue + " terminou sem imprimir (" +
                                (phase == JobPhase::canceled ? "canceled" : "aborted") + ")");
        }
        // Tested after the look, not before it, so a job that finished during the last sleep is
        // still seen as printed.
        if (reach.passed()) {
            break;
        }
        std::this_thread::sleep_for(std::min(gap, reach.remaining()));
        // The waits grow from 25 ms over 50, 100 and 200 to 400 ms and stay there: a quick job is
        // noticed early, and a slow one does not flood the scheduler.
        gap = std::min(gap * 2, std::chrono::milliseconds(400));
    }
    give_up(job, log);
    // Rounded up to whole seconds, so a reach of 1,500 ms is reported as 2 s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(bounds_.reach).count();
    return Status::fail("Erro ao imprimir: a impressora " + job.queue + " não recebeu a senha em " +
                        std::to_string(seconds) + " s");
}

void CupsPrintSystem::give_up(const SentJob& job, const LogSink& log) {
    // Read while the job is still on the queue. That job may itself be old enough to raise
    // jobs_waiting, so this reason is passed over in the search for a cause.
    const PrinterCondition now = printer_status(job.queue);
    const auto other = std::find_if(now.reasons.begin(), now.reasons.end(), [](const auto& r) {
        return r != reason::jobs_waiting && stops_printing(r);
    });
    const std::string job_words =
        "[print_ticket] job " + std::to_string(job.id) + " on " + job.queue;
    // When the cancel fails no check is left either: the ticket still on the queue already shows
    // that work is waiting.
    if (!scheduler_->cancel_job(job.id, bounds_.status)) {
        log.error(job_words + " not printed in time and could not be cancelled: it prints " +
                  "once the printer takes work, for nobody");
        return;
    }
    // A known cause is enough, since a later status can find it again without a check on the
    // queue.
    if (other != now.reasons.end()) {
        log.warning(job_words + " not printed in time and cancelled (" + *other +
                    "), so that it does not print later for nobody");
        return;
    }
    // Nothing tells why the printer took nothing (a printer switched off
    // behind a queue that looks well): the check keeps that known.
    if (leave_printer_check(job.queue)) {
        log.warning(job_words +
                    " not printed in time and cancelled, so that it does not print later for "
                    "nobody; a printer check that prints nothing waits in its place until the "
                    "printer takes work again");
    } else {
        log.error(job_words +
                  " not printed in time and cancelled; no printer check could be left in its "
                  "place");
    }
}

bool CupsPrintSystem::leave_printer_check(const std::string& queue) {
    // One check per queue is enough, and it is known by its title alone. When the jobs cannot be
    // read, the search is skipped and a new check is sent.
    const auto jobs = scheduler_->unfinished_jobs(queue, bounds_.status);
    if (jobs && std::any_of(jobs->begin(), jobs->end(), [](const UnfinishedJob& job) {
            return job.name == kPrinterCheckTitle;
        })) {
        return true;
    }
    constexpr std::array<std::uint8_t, 2> kInitialiseOnly{0x1B, 0x40};  // ESC @
    // "Printed" means here that the scheduler took the job. The check is neither followed nor
    // waited for; its purpose is to stay on the queue.
    return scheduler_->print_raw_job(queue, kPrinterCheckTitle, kInitialiseOnly, bounds_.status)
               .outcome == RawJobOutcome::Outcome::printed;
}

// Asks in steps, each of which can end the probe. `answered` decides whether printer_status() may
// lift its checks, so it stays false when the connection fails or a raw port gives no status.
CupsPrintSystem::DeviceAnswer CupsPrintSystem::probe_device(const DeviceProbe& probe) {
    auto link = ports_->open(probe.address, bounds_.probe_connect);
    if (!link) {
        return {{std::string(reason::offline)}, false};
    }
    if (!probe.raw_port) {
        return {{}, true};  // a printing protocol's port: that it is there is all it tells
    }
    EscposStatus answers;
    answers.printer = link.value()->ask(StatusRequest::printer, bounds_.probe_answer);
    // A silent printer costs one probe_answer wait rather than three, since each question is asked
    // only after the one before it was answered.
    if (!answers.printer) {
        return {{}, false};  // a printer without ESC/POS status, or one that does not read
    }
    answers.offline_cause = link.value()->ask(StatusRequest::offline_cause, bounds_.probe_answer);
    if (answers.offline_cause) {
        answers.paper = link.value()->ask(StatusRequest::paper, bounds_.probe_answer);
    }
    return {escpos_reasons(answers), true};
}

PrinterCondition CupsPrintSystem::printer_status(const std::optional<std::string>& printer) {
    const Deadline deadline(bounds_.status);
    const QueueState state = scheduler_->queue_state(printer, deadline.remaining());
    PrinterCondition condition;
    // A named printer keeps the name the page holds; the default destination
    // is named by the scheduler.
    condition.name = printer ? *printer : state.name;
    condition.reasons = cups_reasons(state);
    // Without a found queue there is no name to list jobs for and no device address to probe.
    if (state.outcome != QueueState::Outcome::found) {
        return condition;
    }
    // Taken now, while the reasons hold only the queue's own; those added further down must not
    // decide whether the device is asked.
    const bool queue_would_print = condition.reasons.empty();
    bool under_way = false;
    bool others_waiting = false;
    std::vector<int> checks;
    // The lookup may have used up the deadline, so at least 1 ms is passed on to keep the bound
    // positive.
    if (const auto jobs = scheduler_->unfinished_jobs(
            state.name, std::max(deadline.remaining(), std::chrono::milliseconds(1)))) {
        for (const UnfinishedJob& job : *jobs) {
            // A check counts as waiting however young it is. Any other job does so only from
            // waiting_after on: with the default 5 s, one aged 5 s is waiting and one aged 4 s is
            // under way.
            if (job.name == kPrinterCheckTitle) {
                checks.push_back(job.id);
            } else {
                (job.age >= bounds_.waiting_after ? others_waiting : under_way) = true;
            }
        }
    }
    // The printer is asked only while nothing is printing (a job waiting for
    // it this long is not printing), and only when its queue would print.
    std::optional<DeviceAnswer> device;
    if (ports_ && !under_way && queue_would_print) {
        if (const std::optional<DeviceProbe> probe = device_probe(state.device_uri)) {
            device = probe_device(*probe);
        }
    }
    // A printer check is over once the network printer answers again and
    // finds nothing wrong: the scheduler may take a while to try it once more.
    if (!checks.empty() && device && device->answered && device->reasons.empty()) {
        for (const int check : checks) {
            (void)scheduler_->cancel_job(
                check, std::max(deadline.remaining(), std::chrono::milliseconds(250)));
        }
        // Cleared whatever the cancels returned, since the device's own answer settles this
        // status. A check that is still on the queue is found again by the next one.
        checks.clear();
    }
    // Added once, however many jobs or checks are waiting.
    if (others_waiting || !checks.empty()) {
        condition.reasons.emplace_back(reason::jobs_waiting);
    }
    if (device) {
        for (std::string& found : device->reasons) {
            condition.reasons.push_back(std::move(found));
        }
    }
    // Looked up by the scheduler's name for the queue, so that a status asked for the default
    // destination finds its jobs too.
    if (follower_) {
        for (std::string& found : follower_->reasons(state.name)) {
            condition.reasons.push_back(std::move(found));
        }
    }
    return condition;
}

}  // namespace turnora::platform
