#include "platform/native.h"

#include "platform/linux/cups_listing.h"
#include "platform/linux/cups_spooler.h"
#include "platform/linux/posix_process.h"

namespace turnora::platform {

PrintSystem native_print_system() {
    return PrintSystem::cups;
}

std::shared_ptr<Spooler> make_native_spooler() {
    return std::make_shared<CupsSpooler>();
}

std::shared_ptr<ProcessRunner> make_native_process_runner() {
    return std::make_shared<PosixProcessRunner>();
}

// The CUPS listing asks the scheduler itself: no child process to run or bound.
std::shared_ptr<PrinterListingSource> make_native_listing_source(
    std::shared_ptr<ProcessRunner> /*runner*/,  // NOLINT(performance-unnecessary-value-param)
    std::chrono::milliseconds /*bound*/) {
    return std::make_shared<CupsListingSource>();
}

}  // namespace turnora::platform
