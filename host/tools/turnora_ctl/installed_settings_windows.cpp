#include "installed_settings.h"

namespace turnora::ctl {

// A Windows kiosk prints through the spooler alone: no setting changes the commands.
NativeCommandOptions installed_command_options() {
    return {};
}

}  // namespace turnora::ctl
