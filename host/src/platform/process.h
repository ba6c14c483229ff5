#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/result.h"

namespace turnora::platform {

// A program found by the platform's usual lookup (PATH), with its arguments.
// Each argument reaches the program as exactly one argument: no shell is
// involved, so no character in an argument can change what is run.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

struct ProcessOutcome {
    int exit_status = 0;     // 0 is success; a child killed by a signal counts as non-zero
    std::string output;      // standard output, UTF-8 with U+FFFD for invalid sequences
    std::string error;       // standard error, the same way
    bool timed_out = false;  // the bound passed and the child was killed
};

inline constexpr std::chrono::milliseconds default_child_bound{60'000};

// "tempo esgotado após 60 s" (seconds to a tenth, with a decimal comma when
// needed): the words that stand for a child's error output when it was killed
// at its bound, or for an answer that did not come in time.
std::string timeout_text(std::chrono::milliseconds bound);

// Runs child processes with standard input closed (the child reads end of
// file at once), the host's environment and working folder, and both output
// streams captured in full.
class ProcessRunner {
  public:
    ProcessRunner() = default;
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;
    virtual ~ProcessRunner() = default;

    // Waits for the child to end, at most `bound`; past it the child (and
    // what it started) is killed and the outcome says timed_out. Fails with
    // the system's description when the program cannot be started.
    virtual Result<ProcessOutcome> run(const Command& command, std::chrono::milliseconds bound) = 0;
};

}  // namespace turnora::platform
