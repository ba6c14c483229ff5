#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/deadline.h"
#include "platform/device_uri.h"
#include "platform/direct_print_system.h"
#include "platform/linux/cups_job_follower.h"
#include "platform/linux/cups_scheduler.h"
#include "platform/print_system.h"
#include "platform/process.h"

namespace turnora::platform {

// How long the CUPS print system may take.
struct CupsBounds {
    // One ticket, from the first request to the scheduler to the end of the
    // last fallback: every wait inside it is bounded by what is left.
    std::chrono::milliseconds delivery{30'000};
    // A ticket that the scheduler has not finished this long after the print
    // began has not reached the printer: the print fails.
    std::chrono::milliseconds reach{6'000};
    // One status, all its requests together.
    std::chrono::milliseconds status{2'000};
    // A job on the queue that the scheduler has not finished this long after
    // it was created means the printer takes no work (jobs-waiting).
    std::chrono::seconds waiting_after{5};
    // Asking the queue's network printer itself: connecting, each answer.
    std::chrono::milliseconds probe_connect{1'000};
    std::chrono::milliseconds probe_answer{500};
};

// The title of the job that stands in for a ticket the printer did not take:
// ESC @ alone, which prints nothing. While it waits on a queue, the printer
// takes no work, for this kiosk and for anyone who reads the queue.
inline constexpr std::string_view kPrinterCheckTitle = "Turnora Printer Check";

// Printing through CUPS: a named printer gets a raw job from the scheduler; a
// queue the scheduler does not know gets `lp -d NAME -o raw FILE`; with no
// printer named, `lp -o raw FILE` prints to the default destination. A
// scheduler that is down or does not answer fails the ticket with that cause
// (lp would only talk to the same scheduler). A ticket counts as printed once
// the scheduler has finished its job, that is once its printer took it; one
// not taken within `reach` fails, and its job is cancelled, since it would
// print later for nobody. When nothing else tells why the printer did not take
// it, a printer check (kPrinterCheckTitle) waits on the queue in its place:
// the sign, for every reader of the queue, that the printer takes no work,
// which ends once the printer takes it (or its network printer answers
// again). The listing is the scheduler's queues. The status is the queue's
// state, a job on it not finished after `waiting_after` (whoever sent it) or
// a printer check, the queue's network printer asked itself when `ports` are
// given and no job is under way, and, when a follower is given, the kiosk's
// last job that did not print.
class CupsPrintSystem final : public PrintSystem {
  public:
    CupsPrintSystem(std::shared_ptr<CupsScheduler> scheduler, std::shared_ptr<ProcessRunner> runner,
                    CupsBounds bounds = {}, std::shared_ptr<CupsJobFollower> follower = nullptr,
                    std::shared_ptr<DirectPorts> ports = nullptr)
        : scheduler_(std::move(scheduler)),
          runner_(std::move(runner)),
          bounds_(bounds),
          follower_(std::move(follower)),
          ports_(std::move(ports)) {}

    Result<std::vector<model::PrinterInfo>> list_printers(const LogSink& log) override;
    Status print_raw(const std::optional<std::string>& printer, const RawDocument& document,
                     const LogSink& log) override;
    PrinterCondition printer_status(const std::optional<std::string>& printer) override;

  private:
    struct SentJob {
        std::string queue;
        int id = 0;
    };
    // Hands the document to the scheduler (or to lp); the job it became,
    // when that is known.
    Result<std::optional<SentJob>> send(const std::optional<std::string>& printer,
                                        const RawDocument& document, const Deadline& deadline,
                                        const LogSink& log);
    Result<std::optional<SentJob>> send_to_default(const RawDocument& document,
                                                   const Deadline& deadline, const LogSink& log);
    // Waits until `job` has reached its printer, at most until `reach`.
    Status await_printed(const SentJob& job, const Deadline& reach, const LogSink& log);
    // A job not taken in time: cancelled; a printer check takes its place
    // when nothing else keeps the printer from printing.
    void give_up(const SentJob& job, const LogSink& log);
    // A printer check waits on `queue`, unless one already does.
    bool leave_printer_check(const std::string& queue);
    // What the queue's network printer says of itself.
    struct DeviceAnswer {
        std::vector<std::string> reasons;
        // It answered: connected, and on a raw port gave its ESC/POS status.
        bool answered = false;
    };
    DeviceAnswer probe_device(const DeviceProbe& probe);
    void follow(int job_id, const std::string& queue);

    std::shared_ptr<CupsScheduler> scheduler_;
    std::shared_ptr<ProcessRunner> runner_;
    CupsBounds bounds_;
    std::shared_ptr<CupsJobFollower> follower_;
    std::shared_ptr<DirectPorts> ports_;
};

// The job lp reported ("request id is Recibo-12 (1 file(s))"): its queue and
// number; none when the output says otherwise.
struct LpJob {
    std::string queue;
    int id = 0;
    bool operator==(const LpJob&) const = default;
};
std::optional<LpJob> lp_job(std::string_view output);

}  // namespace turnora::platform
