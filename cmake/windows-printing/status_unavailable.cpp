// The Windows build has no kiosk window yet, so no kiosk keeps a health record
// there for `turnora-ctl status` to read.
#include <cstdio>

#include "subcommands.h"

namespace turnora::ctl {

int run_status(std::span<const std::string_view> /*args*/) {
    std::fputs(
        "turnora-ctl status: the kiosk itself does not run on Windows yet, so there is no "
        "health record to read\n",
        stderr);
    return 3;
}

}  // namespace turnora::ctl
