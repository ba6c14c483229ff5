#pragma once

#include <string>

#include "platform/process.h"

namespace turnora::platform {

// The command line that CreateProcessW is given for `command`: the program
// and each argument quoted by the rules that CommandLineToArgvW and the C
// runtime read back, so each argument arrives as exactly that one argument.
// Pure text work (UTF-8 in, UTF-8 out), kept apart so it is tested anywhere.
std::string windows_command_line(const Command& command);

}  // namespace turnora::platform
