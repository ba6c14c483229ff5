#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/log.h"
#include "common/result.h"
#include "platform/process.h"

namespace turnora::platform {

// What a print program's outcome is called: the failure texts, each followed
// by the system's or the program's own words, and the line logged when it is
// done.
struct PrintCommandTexts {
    std::string_view start_failure;   // the program could not be started
    std::string_view status_failure;  // it failed (non-zero status) or ran past its bound
    std::string_view done_line;
};

// Runs a print program (`lp`, `print`, PowerShell) bounded by `bound` and
// gives its outcome as one status: start_failure and the system's
// description; status_failure and its error output (or the timeout text); or
// success, with done_line logged and, when `output` is given, the program's
// standard output kept there.
Status run_print_command(ProcessRunner& runner, const Command& command,
                         std::chrono::milliseconds bound, const PrintCommandTexts& texts,
                         const LogSink& log, std::string* output = nullptr);

}  // namespace turnora::platform
