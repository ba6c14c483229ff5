#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/deadline.h"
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
    // One status request.
    std::chrono::milliseconds status{2'000};
};

// Printing through CUPS: a named printer gets a raw job from the scheduler; a
// queue the scheduler does not know gets `lp -d NAME -o raw FILE`; with no
// printer named, `lp -o raw FILE` prints to the default destination. A
// scheduler that is down or does not answer fails the ticket with that cause
// (lp would only talk to the same scheduler). The listing is the scheduler's
// queues; the status is the queue's state and, when a follower is given, what
// became of the jobs this kiosk sent.
class CupsPrintSystem final : public PrintSystem {
  public:
    CupsPrintSystem(std::shared_ptr<CupsScheduler> scheduler, std::shared_ptr<ProcessRunner> runner,
                    CupsBounds bounds = {}, std::shared_ptr<CupsJobFollower> follower = nullptr)
        : scheduler_(std::move(scheduler)),
          runner_(std::move(runner)),
          bounds_(bounds),
          follower_(std::move(follower)) {}

    Result<std::vector<bridge::PrinterInfo>> list_printers(const LogSink& log) override;
    Status print_raw(const std::optional<std::string>& printer, const RawDocument& document,
                     const LogSink& log) override;
    PrinterCondition printer_status(const std::optional<std::string>& printer) override;

  private:
    Status print_to_default(const RawDocument& document, const Deadline& deadline,
                            const LogSink& log);
    void follow(int job_id, const std::string& queue);

    std::shared_ptr<CupsScheduler> scheduler_;
    std::shared_ptr<ProcessRunner> runner_;
    CupsBounds bounds_;
    std::shared_ptr<CupsJobFollower> follower_;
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
