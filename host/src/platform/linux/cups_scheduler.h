#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/printer_info.h"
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
    std::vector<bridge::PrinterInfo> queues;  // when listed
};

// What became of one raw job.
struct RawJobOutcome {
    enum class Outcome {
        printed,   // the scheduler accepted the whole job
        no_queue,  // `reason`: why the queue could not be found (unknown, unreachable)
        refused,   // `reason`: the name of the refusing call
    };
    Outcome outcome = Outcome::printed;
    std::string reason;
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
    // `bytes`, for the queue named exactly `queue`.
    virtual RawJobOutcome print_raw_job(std::string_view queue, std::string_view title,
                                        std::span<const std::uint8_t> bytes) = 0;
};

// The scheduler named by CUPS_SERVER / client.conf, reached through libcups
// over a connection of its own per request; each wait for it gives up after
// `answer_bound`. A job is one IPP Print-Job request whose data is the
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
                                std::span<const std::uint8_t> bytes) override;

  private:
    std::chrono::milliseconds answer_bound_;
};

}  // namespace turnora::platform
