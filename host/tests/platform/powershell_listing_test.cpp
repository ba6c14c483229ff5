// The Windows printer listing: the PowerShell command line and what a run
// that could not start or was killed at its bound gives, and the reading of
// every kind of output (normalising, reading and picking members), with every
// log line.
#include "platform/windows/powershell_listing.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace turnora::platform {
namespace {

using model::PrinterInfo;
using Lines = std::vector<std::string>;
using Printers = std::vector<PrinterInfo>;

// Checks the Windows printer listing in two halves that meet at ListingRun. run_powershell_listing
// turns a process outcome into a ListingRun, and read_powershell_listing turns a ListingRun into
// printers or a failure text, passing its log lines to a callback. The first half is driven by
// this runner, which starts nothing: it records the command and returns the answer set beforehand.
// The second half gets hand-built ListingRun values and needs no runner. Log lines are compared
// whole and in order, so a changed word or an extra line fails a row.
struct OneOutcomeRunner final : ProcessRunner {
    std::vector<Command> commands;
    // Unless a test replaces it, a run counts as started and gives a default outcome.
    Result<ProcessOutcome> answer = Result<ProcessOutcome>::ok({});

    // The bound is dropped here. The 60 seconds a case passes show up only in the text of a killed
    // run.
    Result<ProcessOutcome> run(const Command& command,
                               std::chrono::milliseconds /*bound*/) override {
        commands.push_back(command);
        return answer;
    }
};

TEST(PowerShellListing, RunsGetPrinterAndReportsWhatHappened) {
    // `answer` is what the runner gives; the fields after it are the ListingRun expected from it.
    // A run that could not start also has exit_status 0 and no output, so `started` must be looked
    // at before the status.
    struct Case {
        const char* what;
        Result<ProcessOutcome> answer;
        bool started;
        std::string start_error;
        int exit_status;
        std::string output;
        std::string error;
    };
    // A killed child keeps the output it had written ("[{"), but its own error text ("parcial")
    // gives way to the timeout text. The last row reports status 0 and must still become 1: the
    // reader ignores the error text at status 0, so a listing cut short would otherwise be read as
    // a complete one.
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
        // A new runner for each row, because `commands` only grows and the count below must be
        // exactly one.
        auto runner = std::make_unique<OneOutcomeRunner>();
        runner->answer = c.answer;
        const ListingRun run = run_powershell_listing(*runner, std::chrono::seconds(60));
        ASSERT_EQ(runner->commands.size(), 1U);
        EXPECT_EQ(runner->commands[0].program, "powershell");
        // The whole pipeline is one argument, so its pipes are PowerShell's to interpret.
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

struct Case {
    const char* what;
    std::string output;
    int exit_status = 0;
    std::string error;
    Printers printers;    // when `failure` is empty
    std::string failure;  // the whole text, or its beginning when ending in "..."
    // Expected for failures too: the normalised text is logged before it is parsed, so a parse
    // error still leaves that line.
    Lines log;
};

// The rows fix the order of the reader's decisions. A non-zero status with an error text fails at
// once, without a JSON line; either of the two alone does not. Output of no bytes means no
// printers. Anything else is trimmed, a lone object is wrapped in brackets, and the result is
// logged and then parsed.
TEST(PowerShellListing, ReadsEveryKindOfOutput) {
    // Used by a row that succeeds and by the exit 1 row, which shows that a valid listing does not
    // outweigh a reported error.
    const std::string two =
        R"([{"Name":"EPSON TM-T20","Default":true},{"Name":"PDF","Default":null}])";
    // Only a JSON true makes a default printer: "True", 1 and null all read as false. The
    // lower-case key counts only when "Default" is absent. Entries without a text Name are
    // skipped, so six elements can give two printers. A lone "\n" is not empty output: it trims to
    // nothing, reaches the parser and fails at column 1. In "[] PS>" the array is complete, and
    // the P at column 4 is the error.
    const std::vector<Case> cases{
        {"nothing", "", 0, "", {}, "", {"[Windows] Nenhuma impressora encontrada"}},
        {"one object and a line break",
         "{\r\n    \"Name\":  \"EPSON TM-T20\",\r\n    \"Default\":  true\r\n}\r\n",
         0,
         "",
         {{"EPSON TM-T20", true}},
         "",
         {"[Windows] JSON normalizado: [{\r\n    \"Name\":  \"EPSON TM-T20\",\r\n    \"Default\":  "
          "true\r\n}]",
          "[Windows] Impressora encontrada: EPSON TM-T20 (default: true)",
          "[Windows] Total de impressoras: 1"}},
        {"array, second Default null",
         two + "\n",
         0,
         "",
         {{"EPSON TM-T20", true}, {"PDF", false}},
         "",
         {"[Windows] JSON normalizado: " + two,
          "[Windows] Impressora encontrada: EPSON TM-T20 (default: true)",
          "[Windows] Impressora encontrada: PDF (default: false)",
          "[Windows] Total de impressoras: 2"}},
        {"Name null, Name missing, Name a number, not an object, duplicate names kept",
         R"([{"Name":null,"Default":true},{"Default":true},{"Name":7},"PDF",)"
         R"({"Name":" A ","Default":"True"},{"Name":" A ","Default":1}])",
         0,
         "",
         {{" A ", false}, {" A ", false}},
         "",
         {R"([Windows] JSON normalizado: [{"Name":null,"Default":true},{"Default":true},)"
          R"({"Name":7},"PDF",{"Name":" A ","Default":"True"},{"Name":" A ","Default":1}])",
          "[Windows] Impressora encontrada:  A  (default: false)",
          "[Windows] Impressora encontrada:  A  (default: false)",
          "[Windows] Total de impressoras: 2"}},
        {"lower-case default",
         R"({"Name":"Caixa","default":true})",
         0,
         "",
         {{"Caixa", true}},
         "",
         {R"([Windows] JSON normalizado: [{"Name":"Caixa","default":true}])",
          "[Windows] Impressora encontrada: Caixa (default: true)",
          "[Windows] Total de impressoras: 1"}},
        {"Default false wins over default true",
         R"([{"Name":"Caixa","Default":false,"default":true}])",
         0,
         "",
         {{"Caixa", false}},
         "",
         {R"([Windows] JSON normalizado: [{"Name":"Caixa","Default":false,"default":true}])",
          "[Windows] Impressora encontrada: Caixa (default: false)",
          "[Windows] Total de impressoras: 1"}},
        {"Unicode white space around the output",
         "\xE3\x80\x80\xC2\xA0[]\t\xE2\x80\xA8",
         0,
         "",
         {},
         "",
         {"[Windows] JSON normalizado: []", "[Windows] Total de impressoras: 0"}},
        {"a single line break",
         "\n",
         0,
         "",
         {},
         "Erro ao parsear JSON do PowerShell: parse error at line 1, column 1: ...",
         {"[Windows] JSON normalizado: "}},
        {"a bare string",
         "\"EPSON\"",
         0,
         "",
         {},
         "Erro ao parsear JSON do PowerShell: invalid type: string, expected an array at line 1, "
         "column 1",
         {"[Windows] JSON normalizado: \"EPSON\""}},
        {"array followed by text",
         "[] PS>",
         0,
         "",
         {},
         "Erro ao parsear JSON do PowerShell: parse error at line 1, column 4: ...",
         {"[Windows] JSON normalizado: [] PS>"}},
        {"exit 1 with an error text, whatever the output",
         two,
         1,
         "Get-Printer : The spooler service is not reachable.\r\n",
         {},
         "PowerShell error: Get-Printer : The spooler service is not reachable.\r\n",
         {"[Windows] Erro do PowerShell: Get-Printer : The spooler service is not reachable.\r\n"}},
        {"exit 1 with an empty error text and a valid array",
         R"([{"Name":"PDF"}])",
         1,
         "",
         {{"PDF", false}},
         "",
         {R"([Windows] JSON normalizado: [{"Name":"PDF"}])",
          "[Windows] Impressora encontrada: PDF (default: false)",
          "[Windows] Total de impressoras: 1"}},
        {"exit 0 with an error text: the error is not used",
         R"([{"Name":"PDF"}])",
         0,
         "WARNING: slow",
         {{"PDF", false}},
         "",
         {R"([Windows] JSON normalizado: [{"Name":"PDF"}])",
          "[Windows] Impressora encontrada: PDF (default: false)",
          "[Windows] Total de impressoras: 1"}},
        {"invalid UTF-8 in a name",
         "[{\"Name\":\"Recep\xE7\xE3o\",\"Default\":true}]",
         0,
         "",
         {{"Recep\xEF\xBF\xBD\xEF\xBF\xBDo", true}},
         "",
         {"[Windows] JSON normalizado: [{\"Name\":\"Recep\xEF\xBF\xBD\xEF\xBF\xBDo\",\"Default\":"
          "true}]",
          "[Windows] Impressora encontrada: Recep\xEF\xBF\xBD\xEF\xBF\xBDo (default: true)",
          "[Windows] Total de impressoras: 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row is a run that did start; the test below covers the other case.
        const ListingRun run{true, "", c.exit_status, c.output, c.error};
        Lines log;
        // The callback gets a view, so each line is copied into a string that outlasts the call.
        const auto result =
            read_powershell_listing(run, [&](std::string_view line) { log.emplace_back(line); });
        EXPECT_EQ(log, c.log);
        if (c.failure.empty()) {
            // A failed ASSERT leaves the whole test, so the rows after it are not run; the trace
            // names the row.
            ASSERT_TRUE(result.is_ok()) << result.error();
            EXPECT_EQ(result.value(), c.printers);
        } else if (c.failure.ends_with("...")) {
            ASSERT_FALSE(result.is_ok());
            // Dropping the three dots leaves the prefix up to "column 1: ", so the position is
            // fixed while the JSON parser's own wording may change.
            EXPECT_TRUE(result.error().starts_with(c.failure.substr(0, c.failure.size() - 3)))
                << result.error();
        } else {
            ASSERT_FALSE(result.is_ok());
            EXPECT_EQ(result.error(), c.failure);
        }
    }
}

TEST(PowerShellListing, RunThatCannotStartFailsWithTheSystemsWords) {
    // Only the start error is filled in. The output is empty, yet the result must be a failure and
    // not the "no printers" answer that empty output gives after a real run.
    ListingRun run;
    run.start_error = "The system cannot find the file specified.";
    Lines log;
    const auto printers =
        read_powershell_listing(run, [&](std::string_view line) { log.emplace_back(line); });
    ASSERT_FALSE(printers.is_ok());
    EXPECT_EQ(printers.error(),
              "Erro ao executar PowerShell: The system cannot find the file specified.");
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace turnora::platform
