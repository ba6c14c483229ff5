#pragma once

#include <chrono>

#include "platform/spooler.h"

namespace turnora::platform {

// The CUPS scheduler named by CUPS_SERVER / client.conf, reached through
// libcups over a connection of its own per printer. A document is one IPP
// Print-Job request of format application/vnd.cups-raw whose data is the one
// write(): one round trip, and a job that exists only once all of its bytes
// have arrived (a failed write leaves no half job). open() finds the queue
// by its exact name with one Get-Printer-Attributes request (instances,
// "queue/instance", are left to lp). The refusing calls are cupsSendRequest
// and cupsWriteRequestData (write) and cupsGetResponse (end_document: the
// scheduler's answer to the job).
class CupsSpooler final : public Spooler {
  public:
    // Each wait for the scheduler gives up after `answer_bound`.
    explicit CupsSpooler(std::chrono::milliseconds answer_bound = std::chrono::seconds(60))
        : answer_bound_(answer_bound) {}

    Result<std::unique_ptr<PrinterConnection>> open(std::string_view name) override;

  private:
    std::chrono::milliseconds answer_bound_;
};

}  // namespace turnora::platform
