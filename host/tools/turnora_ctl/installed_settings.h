#pragma once

#include "lib/native_services.h"

namespace turnora::ctl {

// The services set up as the installed kiosk sets them up from its
// settings file (its direct printers, its tickets' code page), so that
// `invoke`, `printer-status`, `ticket` and `test-page` see the printers and
// print the bytes the kiosk does. The file's problems are the kiosk's to
// report; here they are left unsaid.
NativeServiceOptions installed_service_options();

}  // namespace turnora::ctl
