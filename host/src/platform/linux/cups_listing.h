#pragma once

#include "platform/printer_listing.h"

namespace turnora::platform {

// Lists the CUPS queues (printers and classes; lpoptions instances are left
// out: they are settings of a queue) in the scheduler's order with the
// default marked, written as the JSON array of {"Name", "Default"}
// objects that the Windows listing gives. "Not started" means the scheduler
// cannot be reached; a scheduler that refuses the listing gives exit status 1
// with its error text.
class CupsListingSource final : public PrinterListingSource {
  public:
    ListingRun run_listing() override;
};

}  // namespace turnora::platform
