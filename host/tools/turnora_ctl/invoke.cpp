#include <cstdio>

#include "subcommands.h"

namespace turnora::ctl {

int run_invoke(std::span<const std::string_view> /*args*/) {
    std::puts(R"({"error": "invoke is not built yet"})");
    return 1;
}

}  // namespace turnora::ctl
