#pragma once

#include "platform/process.h"

namespace turnora::platform {

// Child processes through posix_spawnp: PATH lookup, standard input from
// /dev/null, both output pipes read together with poll() so that a child
// that fills one pipe never blocks on it. The child leads its own process
// group, so a stuck child is killed together with what it started.
class PosixProcessRunner final : public ProcessRunner {
  public:
    Result<ProcessOutcome> run(const Command& command, std::chrono::milliseconds bound) override;
};

}  // namespace turnora::platform
