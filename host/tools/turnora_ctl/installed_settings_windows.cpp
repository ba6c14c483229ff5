#include "installed_settings.h"

namespace turnora::ctl {

// A Windows kiosk prints through the spooler alone: no setting changes the commands.
NativeServiceOptions installed_service_options() {
    return {};
}

}  // namespace turnora::ctl
