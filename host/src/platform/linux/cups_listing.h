#pragma once

#include "platform/printer_listing.h"

namespace turnora::platform {

// Lists the CUPS destinations (queues and their instances, "queue/instance")
// with the default marked, written as the JSON array of {"Name", "Default"}
// objects that the Windows listing gives. "Not started" means the scheduler
// cannot be reached; a scheduler that refuses the listing gives exit status 1
// with its error text.
class CupsListingSource final : public PrinterListingSource {
  public:
    ListingRun run_listing() override;
};

}  // namespace turnora::platform
