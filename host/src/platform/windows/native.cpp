/*
 * Builds the Windows implementations behind the common printing and process interfaces. The print
 * system receives a new spooler and a new process runner, after the direct-printer setting has
 * been looked at.
 */
#include "platform/native.h"

#include "platform/windows/win32_process.h"
#include "platform/windows/win32_spooler.h"
#include "platform/windows/windows_print_system.h"

namespace turnora::platform {

std::shared_ptr<PrintSystem> make_native_print_system(const LogSink& log,
                                                      std::string_view direct_printers) {
    // Called for its warning alone; the list it returns is empty on this platform.
    configured_direct_printers(direct_printers, log);
    return std::make_shared<WindowsPrintSystem>(std::make_shared<Win32Spooler>(),
                                                make_native_process_runner());
}

std::shared_ptr<ProcessRunner> make_native_process_runner() {
    return std::make_shared<Win32ProcessRunner>();
}

}  // namespace turnora::platform

namespace turnora::platform {

// Direct printers are not offered on Windows: its printers are the spooler's.
std::vector<std::string> configured_direct_printers(std::string_view from_settings,
                                                    const LogSink& log) {
    // A setting made only of spaces, tabs and commas names no printer, so it passes without a
    // warning.
    if (from_settings.find_first_not_of(" ,\t") != std::string_view::npos) {
        log.warning(
            "[direct] direct_printers: impressoras diretas não são oferecidas no Windows; "
            "ignoradas");
    }
    return {};
}

}  // namespace turnora::platform
