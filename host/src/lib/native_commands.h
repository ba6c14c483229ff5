#pragma once

#include <string>

#include "bridge/command_handlers.h"
#include "common/app_handle.h"
#include "common/log.h"

namespace turnora {

struct NativeCommandOptions {
    // Let a text being read aloud finish when the handlers go (a command-line
    // call), instead of cutting it (the kiosk closing).
    bool speech_finishes_before_exit = false;
    // The operator's direct printers, as the settings file names them.
    std::string direct_printers;
};

// The real handlers of the commands on this machine: the printing service
// (with the logo where `app` says), this platform's token store and
// speech through espeak-ng.
bridge::CommandHandlers make_native_commands(LogSink log, const AppHandle& app,
                                             const NativeCommandOptions& options = {});

}  // namespace turnora
