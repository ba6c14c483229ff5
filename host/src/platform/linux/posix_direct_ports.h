#pragma once

#include "platform/direct_print_system.h"

namespace turnora::platform {

// Direct printers on a POSIX system: a device file opened read-write (a
// terminal, such as a serial printer, is switched to raw bytes first), or a
// TCP connection. Host names are resolved by the system's resolver, which has
// its own time limits; every other wait is bounded by the caller.
class PosixDirectPorts final : public DirectPorts {
  public:
    Result<std::unique_ptr<DirectLink>> open(const DirectAddress& address,
                                             std::chrono::milliseconds bound) override;
    // /dev/usb/lpN, as the kernel's usblp driver names them.
    std::vector<std::string> usb_printers() override;
};

}  // namespace turnora::platform
