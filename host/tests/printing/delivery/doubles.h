#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/spooler.h"

namespace turnora::testing {

// A spooler that records every call, in order, into `calls`, and refuses the
// step named in `refuse` ("open", "start_document", "start_page", "write",
// "end_document") with the call name `refusing_call`.
struct RecordingSpooler final : platform::Spooler {
    std::vector<std::string> calls;
    std::string refuse;
    std::string refusing_call = "Refused";
    std::optional<std::size_t> written_count;  // what write() reports; all by default

    Result<std::unique_ptr<platform::PrinterConnection>> open(std::string_view name) override;
    void reset() {
        calls.clear();
        refuse.clear();
        refusing_call = "Refused";
        written_count.reset();
    }
};

// A runner that records the commands and answers with `outcome`, or fails to
// start with `start_error` when that is set.
struct ScriptedRunner final : platform::ProcessRunner {
    std::vector<platform::Command> commands;
    std::vector<std::chrono::milliseconds> bounds;
    std::optional<std::string> start_error;
    platform::ProcessOutcome outcome;

    void reset() {
        commands.clear();
        bounds.clear();
        start_error.reset();
        outcome = {};
    }

    Result<platform::ProcessOutcome> run(const platform::Command& command,
                                         std::chrono::milliseconds bound) override {
        commands.push_back(command);
        bounds.push_back(bound);
        if (start_error) {
            return Result<platform::ProcessOutcome>::fail(*start_error);
        }
        return Result<platform::ProcessOutcome>::ok(outcome);
    }
};

}  // namespace turnora::testing
