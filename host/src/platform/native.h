#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "platform/print_system.h"
#include "platform/process.h"

namespace turnora::platform {

// This machine's print system and child-process runner. The platform is
// chosen at build time: one source folder per platform, selected in
// platform/CMakeLists.txt. `log` receives what the print system notices on
// its own (a job that ended without printing).
std::shared_ptr<PrintSystem> make_native_print_system(const LogSink& log);
std::shared_ptr<ProcessRunner> make_native_process_runner();

// The direct printers (device paths, tcp://HOST:PORT) the operator named:
// the environment variable TURNORA_DIRECT_PRINTERS, names separated by commas
// or spaces. Names that cannot be a direct printer are logged and left out.
std::vector<std::string> configured_direct_printers(const LogSink& log);

}  // namespace turnora::platform
