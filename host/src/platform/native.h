#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "platform/print_system.h"
#include "platform/process.h"

namespace turnora::platform {

// This machine's print system and child-process runner. The platform is
// chosen at build time: one source folder per platform, selected in
// platform/CMakeLists.txt. `log` receives what the print system notices on
// its own (a job that ended without printing). `direct_printers` is the
// operator's list of direct printers from the settings file (see below).
std::shared_ptr<PrintSystem> make_native_print_system(const LogSink& log,
                                                      std::string_view direct_printers);
std::shared_ptr<ProcessRunner> make_native_process_runner();

// The direct printers (device paths, tcp://HOST:PORT) the operator named: the
// settings file's list `from_settings`, then the environment variable
// TURNORA_DIRECT_PRINTERS (for a session started by hand), names separated
// by commas or spaces, each once. Names that cannot be a direct printer are
// logged and left out.
std::vector<std::string> configured_direct_printers(std::string_view from_settings,
                                                    const LogSink& log);

}  // namespace turnora::platform
