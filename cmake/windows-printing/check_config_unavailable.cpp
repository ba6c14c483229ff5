// A Windows kiosk has no settings file: it prints through the spooler alone
// (see installed_settings_windows.cpp), so there is nothing to check or read.
#include <cstdio>

#include "subcommands.h"

namespace turnora::ctl {

namespace {

int no_settings_file(const char* subcommand) {
    std::fprintf(stderr,
                 "turnora-ctl %s: a Windows kiosk reads no settings file, so there is nothing "
                 "to read\n",
                 subcommand);
    return 3;
}

}  // namespace

int run_check_config(std::span<const std::string_view> /*args*/) {
    return no_settings_file("check-config");
}

int run_config_value(std::span<const std::string_view> /*args*/) {
    return no_settings_file("config-value");
}

}  // namespace turnora::ctl
