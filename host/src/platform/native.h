#pragma once

#include <memory>

#include "platform/print_system.h"
#include "platform/process.h"

namespace turnora::platform {

// This machine's print system and child-process runner. The platform is
// chosen at build time: one source folder per platform, selected in
// platform/CMakeLists.txt.
std::shared_ptr<PrintSystem> make_native_print_system();
std::shared_ptr<ProcessRunner> make_native_process_runner();

}  // namespace turnora::platform
