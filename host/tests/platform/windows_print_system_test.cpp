// The Windows print system through a recording spooler and a scripted runner:
// the raw document's call sequence and refusals, the print and PowerShell
// fallbacks with their commands and texts, the listing's command, and the
// printer's status from the spooler.
#include "platform/windows/windows_print_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "doubles.h"

namespace turnora::platform {
namespace {

using testing::RecordingWinspool;
using testing::ScriptedRunner;
using Calls = std::vector<std::string>;

// Drives WindowsPrintSystem with a recording spooler and a scripted runner, so no printer or
// process is touched. print_raw takes one of three routes: a named printer is opened and written
// to through the spooler; if opening fails, the file goes to the print command; with no name,
// PowerShell starts the file's Print verb. Once a printer is open, a later refusal is final and no
// fallback runs. The doubles and the log outlast a single call, so each table row clears what it
// will check.
const std::vector<std::uint8_t> kTicket{0x1B, 0x40, 0x41, 0x00, 0xFF, 0x1D, 0x56, 0x41, 0x10};
// The tests expect this path only in the fallback commands; the raw route is checked by its nine
// bytes.
const std::filesystem::path kFile = "/tmp/kiosk/ticket_4711.bin";

// GoogleTest builds a new fixture for each test, so state carries over between the rows of one
// test but not between tests.
class WindowsPrinting : public ::testing::Test {
  protected:
    Status print(const std::optional<std::string>& printer) {
        // The system lives for one call and shares the doubles, so their records can still be read
        // after it is gone. The 60-second bound is the one the timeout text and the runner's
        // recorded bounds must show.
        WindowsPrintSystem system(spooler, runner, std::chrono::milliseconds(60'000));
        return system.print_raw(printer, {"Turnora Ticket", kTicket, kFile},
                                [this](std::string_view line) { log.emplace_back(line); });
    }

    std::shared_ptr<RecordingWinspool> spooler = std::make_shared<RecordingWinspool>();
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::vector<std::string> log;
};

TEST_F(WindowsPrinting, RawDocumentEndsWhatItStartedOnEveryPath) {
    struct Case {
        // Names the spooler call that is refused; an empty string refuses none.
        std::string refuse;
        std::string failure;  // empty: success
        Calls calls;
    };
    // The full sequence, each start paired with its end. The ticket has a zero as its fourth byte,
    // so "write 9" also shows that the data is not cut there as a C string would be.
    const Calls all{"open Recepção", "start_document Turnora Ticket",
                    "start_page",    "write 9",
                    "end_page",      "end_document",
                    "close"};
    // Only what was started is ended: a refused document needs just the close, while a refused
    // page still ends the document but not the page. A refused write comes after both have
    // started, so it makes the same calls as a success and differs only in the result.
    const std::vector<Case> cases{
        {"", "", all},
        {"start_document",
         "StartDocPrinterW falhou",
         {"open Recepção", "start_document Turnora Ticket", "close"}},
        {"start_page",
         "StartPagePrinter falhou",
         {"open Recepção", "start_document Turnora Ticket", "start_page", "end_document", "close"}},
        {"write", "WritePrinter falhou", all},
        // The spooler holds the data once it is written: what ending the
        // page and the document answer is not looked at.
        {"end_page", "", all},
        {"end_document", "", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse);
        // The refusal is set after the reset, so that clearing the previous row cannot undo it.
        spooler->reset();
        spooler->refuse = c.refuse;
        log.clear();

        const Status outcome = print(std::string("Recepção"));

        EXPECT_EQ(spooler->calls, c.calls);
        EXPECT_TRUE(runner->commands.empty()) << "no fallback after the printer opened";
        if (c.failure.empty()) {
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            EXPECT_EQ(log, (Calls{"[print_ticket] sent raw to printer via WritePrinter "
                                  "(written 9 bytes)"}));
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
            EXPECT_TRUE(log.empty());
        }
    }
}

// Nine bytes are offered and four are counted. The result is still a success, and the smaller
// count shows only in the log line.
TEST_F(WindowsPrinting, PartialWriteIsSuccessWithTheSpoolersCount) {
    spooler->written_count = 4;
    const Status outcome = print(std::string("Caixa"));
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    EXPECT_EQ(log.back(), "[print_ticket] sent raw to printer via WritePrinter (written 4 bytes)");
}

TEST_F(WindowsPrinting, PrinterThatCannotBeOpenedTakesThePrintCommand) {
    struct Case {
        std::optional<std::string> start_error;
        int exit_status;
        bool timed_out;
        std::string failure;  // empty: success
    };
    // A start error decides before the outcome is looked at, which is why its row can carry status
    // 0. In the last row the child also left an error text, but the timeout text takes its place.
    const std::vector<Case> cases{
        {std::nullopt, 0, false, ""},
        {"O sistema não pode encontrar o arquivo especificado.", 0, false,
         "Erro ao executar cmd print fallback: O sistema não pode encontrar o arquivo "
         "especificado."},
        {std::nullopt, 1, false,
         "Erro ao enviar para impressora (print fallback): falha\xEF\xBF\xBD\n"},
        {std::nullopt, 1, true,
         "Erro ao enviar para impressora (print fallback): tempo esgotado após 60 s"},
    };
    // Quotes and an ampersand must reach the runner as they are: quoting belongs to the code that
    // builds the command line, and doing it here too would escape the name twice.
    const std::string name = "Caixa \"1\" & 2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        spooler->reset();
        spooler->refuse = "open";
        runner->reset();
        runner->start_error = c.start_error;
        // The standard output is filled in to show that it appears in neither the result nor the
        // log.
        runner->outcome = {c.exit_status, "saída ignorada", "falha\xEF\xBF\xBD\n", c.timed_out};
        log.clear();

        const Status outcome = print(name);

        EXPECT_EQ(spooler->calls, Calls{"open " + name}) << "nothing to close after a failed open";
        ASSERT_EQ(runner->commands.size(), 1U);
        EXPECT_EQ(runner->commands[0].program, "print");
        EXPECT_EQ(runner->commands[0].arguments, (Calls{"/D:Caixa \"1\" & 2", kFile.string()}));
        EXPECT_EQ(runner->bounds[0], std::chrono::milliseconds(60'000));
        // Logged before the command runs, so this line is expected whether or not the fallback
        // then succeeds.
        Calls expected{"[print_ticket] OpenPrinterW failed, falling back to cmd print"};
        if (c.failure.empty()) {
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            expected.emplace_back(
                "[print_ticket] sent raw to printer via print command (fallback)");
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
        }
        EXPECT_EQ(log, expected);
    }
}

// Without a name the spooler is not even asked for the default printer, unlike printer_status,
// which looks it up first.
TEST_F(WindowsPrinting, NoPrinterNamedGoesToTheShellPrintWithoutTheSpooler) {
    struct Case {
        std::optional<std::string> start_error;
        int exit_status;
        std::string failure;
    };
    const std::vector<Case> cases{
        {std::nullopt, 0, ""},
        {"not found", 0, "Erro ao executar PowerShell: not found"},
        {std::nullopt, 1, "Erro ao iniciar impressão (windows): erro\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        runner->reset();
        runner->start_error = c.start_error;
        runner->outcome = {c.exit_status, "", "erro\n", false};
        log.clear();

        const Status outcome = print(std::nullopt);

        EXPECT_TRUE(spooler->calls.empty());
        ASSERT_EQ(runner->commands.size(), 1U);
        EXPECT_EQ(runner->commands[0].program, "powershell");
        // Here the path is part of a PowerShell script rather than an argument of its own, so the
        // double quotes around it are needed to keep a path with spaces whole.
        EXPECT_EQ(
            runner->commands[0].arguments,
            (Calls{"-NoProfile", "-Command",
                   "Start-Process -FilePath \"" + kFile.string() + "\" -Verb Print -PassThru"}));
        if (c.failure.empty()) {
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            EXPECT_EQ(log, (Calls{"[print_ticket] print started (windows fallback)"}));
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
        }
    }
}

// The choice depends on whether a name is present, not on whether it has any text: "" is opened as
// a printer, and only nullopt goes to PowerShell.
TEST_F(WindowsPrinting, EmptyPrinterNameIsStillAName) {
    ASSERT_TRUE(print(std::string()).is_ok());
    EXPECT_EQ(spooler->calls.front(), "open ");
    EXPECT_TRUE(runner->commands.empty());
}

TEST_F(WindowsPrinting, ListingRunsGetPrinterAndReadsItsOutput) {
    // ConvertTo-Json writes a lone printer as an object, not an array; the brackets appear in the
    // normalised line below.
    runner->outcome = {0, R"({"Name":"EPSON TM-T20","Default":true})", "", false};
    WindowsPrintSystem system(spooler, runner, std::chrono::seconds(20));
    const auto printers =
        system.list_printers([this](std::string_view line) { log.emplace_back(line); });
    ASSERT_TRUE(printers.is_ok()) << printers.error();
    EXPECT_EQ(printers.value(), (std::vector<model::PrinterInfo>{{"EPSON TM-T20", true}}));
    ASSERT_EQ(runner->commands.size(), 1U);
    EXPECT_EQ(runner->commands[0].program, "powershell");
    EXPECT_EQ(runner->bounds[0], std::chrono::seconds(20));
    EXPECT_EQ(log, (Calls{"[Windows] Executando Get-Printer via PowerShell",
                          R"([Windows] JSON normalizado: [{"Name":"EPSON TM-T20","Default":true}])",
                          "[Windows] Impressora encontrada: EPSON TM-T20 (default: true)",
                          "[Windows] Total de impressoras: 1"}));
    EXPECT_TRUE(spooler->calls.empty());
}

TEST_F(WindowsPrinting, StatusComesFromTheSpoolersFlags) {
    // No bound is passed, so the constructor's default applies; the status calls below are checked
    // against the spooler alone.
    WindowsPrintSystem system(spooler, runner);
    spooler->printer_state = {0x00000010 | 0x00000080, 0, 1};  // paper out, offline
    EXPECT_EQ(system.printer_status(std::string("EPSON TM-T20")),
              (PrinterCondition{"EPSON TM-T20", {"media-empty"}}));
    EXPECT_EQ(spooler->calls, (Calls{"open EPSON TM-T20", "get_printer", "close"}));

    spooler->reset();
    spooler->default_name = "EPSON TM-T20";
    spooler->printer_state = {};
    // The default printer's name is looked up first and returned in the condition, so the caller
    // learns which printer was meant.
    EXPECT_EQ(system.printer_status(std::nullopt), (PrinterCondition{"EPSON TM-T20", {}}));
    EXPECT_EQ(spooler->calls.front(), "default_printer");

    // With no default there is nothing to open, and the condition carries an empty name.
    spooler->default_name.reset();
    EXPECT_EQ(system.printer_status(std::nullopt), (PrinterCondition{"", {"no-printer"}}));
    spooler->refuse = "open";
    EXPECT_EQ(system.printer_status(std::string("Sumiu")),
              (PrinterCondition{"Sumiu", {"unknown-printer"}}));
    // Here the printer opens but its state cannot be read. That counts as "offline", whereas a
    // printer that cannot be opened is "unknown-printer".
    spooler->refuse = "state";
    EXPECT_EQ(system.printer_status(std::string("Mudo")), (PrinterCondition{"Mudo", {"offline"}}));
}

}  // namespace
}  // namespace turnora::platform
