#include "platform/native.h"

#include "platform/windows/win32_process.h"
#include "platform/windows/win32_spooler.h"
#include "platform/windows/windows_print_system.h"

namespace turnora::platform {

std::shared_ptr<PrintSystem> make_native_print_system(const LogSink& /*log*/) {
    return std::make_shared<WindowsPrintSystem>(std::make_shared<Win32Spooler>(),
                                                make_native_process_runner());
}

std::shared_ptr<ProcessRunner> make_native_process_runner() {
    return std::make_shared<Win32ProcessRunner>();
}

}  // namespace turnora::platform

namespace turnora::platform {

// Direct printers are not offered on Windows: its printers are the spooler's.
std::vector<std::string> configured_direct_printers(const LogSink& /*log*/) {
    return {};
}

}  // namespace turnora::platform
