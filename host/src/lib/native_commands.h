#pragma once

#include "bridge/command_handlers.h"
#include "common/app_handle.h"
#include "common/log.h"

namespace turnora {

// The real handlers of the five commands on this machine: the printing
// service (with the logo where `app` says) and this platform's token store.
bridge::CommandHandlers make_native_commands(LogSink log, const AppHandle& app);

}  // namespace turnora
