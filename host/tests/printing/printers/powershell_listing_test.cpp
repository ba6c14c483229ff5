// The Windows listing source over a scripted runner: the PowerShell command
// line, and what a run that could not start or was killed at its bound gives.
#include "platform/powershell_listing.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace turnora::platform {
namespace {

// Stands in for the real process runner: nothing is started, the command is kept for checking and
// the prepared answer is returned.
struct OneOutcomeRunner final : ProcessRunner {
    std::vector<Command> commands;
    Result<ProcessOutcome> answer = Result<ProcessOutcome>::ok({});

    // The bound is ignored, so no case waits. A run killed at its bound is played by the last
    // field of the outcome being true.
    Result<ProcessOutcome> run(const Command& command,
                               std::chrono::milliseconds /*bound*/) override {
        // Recorded before answering, so a start that fails is counted too.
        commands.push_back(command);
        return answer;
    }
};

TEST(PowerShellListing, RunsGetPrinterAndReportsWhatHappened) {
    struct Case {
        const char* what;
        Result<ProcessOutcome> answer;
        // False only when the runner itself fails; a run killed at its bound did start.
        bool started;
        std::string start_error;
        // A killed run must not pass for a success: the last case goes in with status 0 and comes
        // out with 1. After a failed start this stays 0, so started has to be read first.
        int exit_status;
        std::string output;
        // For a killed run the time-out sentence replaces what the process wrote, here "parcial",
        // while the partial output "[{" is kept.
        std::string error;
    };
    const std::vector<Case> cases{
        {"listing", Result<ProcessOutcome>::ok({0, "[]", "", false}), true, "", 0, "[]", ""},
        {"PowerShell missing",
         Result<ProcessOutcome>::fail("O sistema não pode encontrar o arquivo especificado."),
         false, "O sistema não pode encontrar o arquivo especificado.", 0, "", ""},
        {"killed at the bound", Result<ProcessOutcome>::ok({1, "[{", "parcial", true}), true, "", 1,
         "[{", "tempo esgotado após 60 s"},
        {"killed, status 0", Result<ProcessOutcome>::ok({0, "", "", true}), true, "", 1, "",
         "tempo esgotado após 60 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runner for each case keeps the command count below at one.
        auto runner = std::make_shared<OneOutcomeRunner>();
        runner->answer = c.answer;
        // These 60 seconds reappear in the expected time-out sentence.
        PowerShellListingSource source(runner, std::chrono::seconds(60));
        const ListingRun run = source.run_listing();
        // Exactly one command also means no second try after a failure, and the assertion guards
        // the indexing that follows.
        ASSERT_EQ(runner->commands.size(), 1U);
        EXPECT_EQ(runner->commands[0].program, "powershell");
        // The whole pipeline is a single argument after -Command.
        EXPECT_EQ(runner->commands[0].arguments,
                  (std::vector<std::string>{
                      "-NoProfile", "-Command",
                      "Get-Printer | Select-Object Name, Default | ConvertTo-Json"}));
        EXPECT_EQ(run.started, c.started);
        EXPECT_EQ(run.start_error, c.start_error);
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.error, c.error);
    }
}

}  // namespace
}  // namespace turnora::platform
