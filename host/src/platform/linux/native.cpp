#include "platform/native.h"

#include "platform/linux/cups_print_system.h"
#include "platform/linux/cups_scheduler.h"
#include "platform/linux/posix_process.h"

namespace turnora::platform {

std::shared_ptr<PrintSystem> make_native_print_system() {
    return std::make_shared<CupsPrintSystem>(std::make_shared<LibcupsScheduler>(),
                                             make_native_process_runner());
}

std::shared_ptr<ProcessRunner> make_native_process_runner() {
    return std::make_shared<PosixProcessRunner>();
}

}  // namespace turnora::platform
