#include <cstdio>

#include "subcommands.h"

namespace turnora::ctl {

int run_ticket(std::span<const std::string_view> /*args*/) {
    std::fputs("turnora-ctl ticket: not built yet\n", stderr);
    return 1;
}

}  // namespace turnora::ctl
