#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/printer_info.h"
#include "platform/linux/cups_connection.h"

namespace turnora::platform {

// The queues of the scheduler as one listing asked for them.
struct QueueListing {
    enum class Outcome {
        listed,
        unreachable,  // `reason`: the server and the system's words
        refused,      // `reason`: the scheduler's words
    };
    Outcome outcome = Outcome::listed;
    std::string reason;
    std::vector<model::PrinterInfo> queues;  // when listed
};

// What became of one raw job.
struct RawJobOutcome {
    enum class Outcome {
        printed,      // the scheduler accepted the whole job as `job_id`
        no_queue,     // `reason`: the scheduler's words (an unknown name, an instance)
        unreachable,  // `reason`: the server and why it did not answer
        refused,      // `reason`: the name of the refusing call; `words`: the scheduler's
    };
    Outcome outcome = Outcome::printed;
    std::string reason;
    int job_id = 0;
    std::string words;  // refused: the scheduler's status text, when it gave one
};

// A queue's state as the scheduler tells it, in one request.
struct QueueState {
    enum class Outcome {
        found,
        no_queue,     // no queue of that name; `reason`: the scheduler's words
        no_default,   // no queue named and no default destination
        unreachable,  // `reason`: the server and why it did not answer
    };
    Outcome outcome = Outcome::found;
    std::string reason;
    std::string name;                        // found: the queue's own name
    int printer_state = 3;                   // IPP printer-state: 3 idle, 4 processing, 5 stopped
    std::vector<std::string> state_reasons;  // IPP printer-state-reasons, as given
    bool accepting_jobs = true;              // IPP printer-is-accepting-jobs
    std::string device_uri;                  // where the queue sends its jobs, when told
};

// A job on a queue that the scheduler has not finished, whoever sent it.
struct UnfinishedJob {
    int id = 0;
    int state = 0;                // IPP job-state: 3 pending, 4 held, 5 processing, 6 stopped
    std::chrono::seconds age{0};  // since the scheduler created it
    std::string name;             // the job's title (IPP job-name)
    bool operator==(const UnfinishedJob&) const = default;
};

// One job as the scheduler knows it.
struct JobLookup {
    enum class Outcome {
        found,      // `state`: IPP job-state, 3 pending ... 9 completed
        unknown,    // the scheduler has no such job (any more)
        no_answer,  // the scheduler could not be asked now
    };
    Outcome outcome = Outcome::found;
    int state = 0;
};

// What the CUPS print system asks of the scheduler, small enough to fake.
class CupsScheduler {
  public:
    CupsScheduler() = default;
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;
    virtual ~CupsScheduler() = default;

    // The queues (printers and classes; lpoptions instances are left out:
    // they are settings of a queue) in the scheduler's order, default marked.
    virtual QueueListing list_queues() = 0;
    // One job of format application/vnd.cups-raw named `title` holding
    // `bytes`, for the queue named exactly `queue`, all within `bound`.
    virtual RawJobOutcome print_raw_job(std::string_view queue, std::string_view title,
                                        std::span<const std::uint8_t> bytes,
                                        std::chrono::milliseconds bound) = 0;
    // The state of the queue named `queue` (of a "queue/instance", its
    // queue's), or of the default destination, within `bound`.
    virtual QueueState queue_state(const std::optional<std::string>& queue,
                                   std::chrono::milliseconds bound) = 0;
    // What the scheduler says of job `job_id` within `bound`.
    virtual JobLookup job_state(int job_id, std::chrono::milliseconds bound) = 0;
    // The jobs on the queue named `queue` that are not finished (pending,
    // held, processing or stopped), whoever sent them; none when the
    // scheduler could not be asked within `bound`.
    virtual std::optional<std::vector<UnfinishedJob>> unfinished_jobs(
        const std::string& queue, std::chrono::milliseconds bound) = 0;
    // Cancels job `job_id` (one of this user's); true when the scheduler did.
    virtual bool cancel_job(int job_id, std::chrono::milliseconds bound) = 0;
};

// The scheduler named by CUPS_SERVER / client.conf, reached through libcups
// over a connection of its own per request (so any thread may call it); the
// listing gives up after `answer_bound`, the other requests after the bound
// they are given. A job is one IPP Print-Job request whose data is the
// ticket: one round trip, and a job that exists only once all of its bytes
// have arrived (a failed write leaves no half job). The queue is found by its
// exact name with one Get-Printer-Attributes request first (instances,
// "queue/instance", are left to lp). The refusing calls are cupsSendRequest
// and cupsWriteRequestData (the data) and cupsGetResponse (the scheduler's
// answer to the job).
class LibcupsScheduler final : public CupsScheduler {
  public:
    explicit LibcupsScheduler(std::chrono::milliseconds answer_bound = default_scheduler_bound)
        : answer_bound_(answer_bound) {}

    QueueListing list_queues() override;
    RawJobOutcome print_raw_job(std::string_view queue, std::string_view title,
                                std::span<const std::uint8_t> bytes,
                                std::chrono::milliseconds bound) override;
    QueueState queue_state(const std::optional<std::string>& queue,
                           std::chrono::milliseconds bound) override;
    JobLookup job_state(int job_id, std::chrono::milliseconds bound) override;
    std::optional<std::vector<UnfinishedJob>> unfinished_jobs(
        const std::string& queue, std::chrono::milliseconds bound) override;
    bool cancel_job(int job_id, std::chrono::milliseconds bound) override;

  private:
    std::chrono::milliseconds answer_bound_;
};

}  // namespace turnora::platform
