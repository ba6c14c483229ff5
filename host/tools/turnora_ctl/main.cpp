// turnora-ctl: the command-line companion for installers and support staff.
#include <cstdio>
#include <string_view>
#include <vector>

#include "subcommands.h"

namespace {

constexpr const char* kUsage =
    "usage: turnora-ctl invoke COMMAND [ARGS_JSON]\n"
    "       turnora-ctl ticket PAYLOAD.json -o OUT.bin|OUT.png\n"
    "       turnora-ctl status [--json | --prometheus] [-o FILE]\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view sub = words.front();
    const std::span<const std::string_view> rest(words.data() + 1, words.size() - 1);
    if (sub == "invoke") {
        return turnora::ctl::run_invoke(rest);
    }
    if (sub == "ticket") {
        return turnora::ctl::run_ticket(rest);
    }
    if (sub == "status") {
        return turnora::ctl::run_status(rest);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
