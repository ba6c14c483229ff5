#include "platform/native.h"

#include "platform/powershell_listing.h"
#include "platform/windows/win32_process.h"
#include "platform/windows/win32_spooler.h"

namespace turnora::platform {

PrintSystem native_print_system() {
    return PrintSystem::windows_spooler;
}

std::shared_ptr<Spooler> make_native_spooler() {
    return std::make_shared<Win32Spooler>();
}

std::shared_ptr<ProcessRunner> make_native_process_runner() {
    return std::make_shared<Win32ProcessRunner>();
}

std::shared_ptr<PrinterListingSource> make_native_listing_source(
    std::shared_ptr<ProcessRunner> runner, std::chrono::milliseconds bound) {
    return std::make_shared<PowerShellListingSource>(std::move(runner), bound);
}

}  // namespace turnora::platform
