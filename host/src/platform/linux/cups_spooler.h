#pragma once

#include "platform/spooler.h"

namespace turnora::platform {

// The CUPS scheduler named by CUPS_SERVER / client.conf, reached through
// libcups. A document is one raw job (application/vnd.cups-raw); the job is
// only accepted when end_document() finishes it.
class CupsSpooler final : public Spooler {
  public:
    Result<std::unique_ptr<PrinterConnection>> open(std::string_view name) override;
};

}  // namespace turnora::platform
