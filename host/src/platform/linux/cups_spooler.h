#pragma once

#include "platform/spooler.h"

namespace turnora::platform {

// The CUPS scheduler named by CUPS_SERVER / client.conf, reached through
// libcups over a connection of its own per printer. A document is one IPP
// Print-Job request of format application/vnd.cups-raw whose data is the one
// write(): one round trip, and a job that exists only once all of its bytes
// have arrived (a failed write leaves no half job). The refusing calls are
// cupsGetNamedDest (open), cupsSendRequest and cupsWriteRequestData (write)
// and cupsGetResponse (end_document: the scheduler's answer to the job).
class CupsSpooler final : public Spooler {
  public:
    Result<std::unique_ptr<PrinterConnection>> open(std::string_view name) override;
};

}  // namespace turnora::platform
