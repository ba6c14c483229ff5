#pragma once

#include "platform/process.h"

namespace turnora::platform {

// Child processes through CreateProcessW (the usual program search), standard
// input from NUL, both output pipes read in turn without blocking so that a
// child that fills one pipe never waits on it. The child runs in a job object,
// so a stuck child is ended together with what it started; a child that ends
// in time leaves what it started alone (the shell's print action).
class Win32ProcessRunner final : public ProcessRunner {
  public:
    Result<ProcessOutcome> run(const Command& command, std::chrono::milliseconds bound) override;
};

}  // namespace turnora::platform
