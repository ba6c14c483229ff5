// Delivery through a recording spooler and a scripted runner: the raw path's
// call sequence and refusals, the fallbacks with their commands and texts, and
// the ticket file.
#include "printing/delivery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "doubles.h"
#include "temp_folder.h"

namespace turnora::printing {
namespace {

using testing::read_bytes;
using testing::RecordingSpooler;
using testing::ScriptedRunner;
using testing::TempFolder;
using Calls = std::vector<std::string>;

// Nine bytes, the source of "write 9" and "written 9 bytes" in the expectations below. The zero in
// fourth place would cut the ticket short if a step handled it as a C string.
const std::vector<std::uint8_t> ticket{0x1B, 0x40, 0x41, 0x00, 0xFF, 0x1D, 0x56, 0x41, 0x10};

// GoogleTest builds a new fixture for each test, so the doubles and the log start out fresh there.
// Inside one test they are shared, which is why the tests that loop over cases reset them.
class Delivery : public ::testing::Test {
  protected:
    // The default id 4711 is the one that file_text() and wrote_line() spell out, so a test that
    // passes another id has to build its expected path itself.
    Status deliver(const std::optional<std::string>& printer, std::uint64_t ticket_id = 4711,
                   const DeliveryProfile& profile = windows_delivery_profile()) {
        // The limit of 60'000 ms shows up twice below: as the bound handed to the runner and as
        // "60 s" in the text for a command that ran out of time.
        DeliveryTools tools{spooler, runner, folder.path(), std::chrono::milliseconds(60'000)};
        return deliver_ticket(ticket, ticket_id, printer, profile, tools,
                              [this](std::string_view line) { log.emplace_back(line); });
    }
    [[nodiscard]] std::string file_text() const {
        return (folder.path() / "ticket_4711.bin").string();
    }
    [[nodiscard]] std::string wrote_line() const {
        return "[print_ticket] wrote temp file: \"" + file_text() + "\"";
    }

    TempFolder folder;
    RecordingSpooler spooler;
    ScriptedRunner runner;
    std::vector<std::string> log;
};

// Each row refuses one step and compares the whole call list, so a missing, extra or misplaced
// call fails. Only what was started is ended: a refused start_document is followed by close alone,
// a refused start_page still ends the document but not the page, and a refused write ends both.
// The close comes last in each row.
TEST_F(Delivery, RawJobEndsWhatItStartedOnEveryPath) {
    struct Case {
        std::string refuse;
        // The double returns this name as its error, and the expected failure is the name followed
        // by " falhou". The windows profile is used for all rows, yet one expects
        // cupsFinishDocument, so the name must come from the connection and not from the profile.
        std::string refusing_call;
        std::string failure;  // empty: success
        Calls calls;
    };
    const std::vector<Case> cases{
        {"",
         "",
         "",
         {"open Recepção", "start_document Turnora Ticket", "start_page", "write 9", "end_page",
          "end_document", "close"}},
        {"start_document",
         "StartDocPrinterW",
         "StartDocPrinterW falhou",
         {"open Recepção", "start_document Turnora Ticket", "close"}},
        {"start_page",
         "StartPagePrinter",
         "StartPagePrinter falhou",
         {"open Recepção", "start_document Turnora Ticket", "start_page", "end_document", "close"}},
        {"write",
         "WritePrinter",
         "WritePrinter falhou",
         {"open Recepção", "start_document Turnora Ticket", "start_page", "write 9", "end_page",
          "end_document", "close"}},
        {"end_document",
         "cupsFinishDocument",
         "cupsFinishDocument falhou",
         {"open Recepção", "start_document Turnora Ticket", "start_page", "write 9", "end_page",
          "end_document", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse);
        // The reset has to come before the two assignments, because it empties `refuse` and puts
        // `refusing_call` back to "Refused".
        spooler.reset();
        spooler.refuse = c.refuse;
        spooler.refusing_call = c.refusing_call;
        log.clear();

        const Status outcome = deliver(std::string("Recepção"));

        EXPECT_EQ(spooler.calls, c.calls);
        EXPECT_TRUE(runner.commands.empty()) << "no fallback after the printer opened";
        if (c.failure.empty()) {
            // The streamed error() is evaluated only when the assertion fails, so it is not asked
            // of a successful status.
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            EXPECT_EQ(log, (Calls{wrote_line(),
                                  "[print_ticket] sent raw to printer via WritePrinter "
                                  "(written 9 bytes)"}));
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
            // A refused job adds nothing to the log after the file line; the reason travels in the
            // returned status alone.
            EXPECT_EQ(log, Calls{wrote_line()});
        }
    }
}

TEST_F(Delivery, PartialWriteIsSuccessWithTheSpoolersCount) {
    // The double is handed nine bytes but reports four. The log line must repeat the reported
    // count and not the size of the ticket.
    spooler.written_count = 4;
    const Status outcome = deliver(std::string("Caixa"), 4711, cups_delivery_profile());
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    EXPECT_EQ(log.back(),
              "[print_ticket] sent raw to printer via cupsWriteRequestData (written 4 bytes)");
}

// A refused open is the one spooler failure that leads to a command. The rows cross both profiles
// with the ways the command can end: success, no start, a failing exit status and, for cups,
// running out of time.
TEST_F(Delivery, PrinterThatCannotBeOpenedTakesThePrintCommand) {
    struct Case {
        const char* profile;
        // When this is set, the runner fails before it looks at its outcome, so the exit status of
        // 0 in those rows has no effect.
        std::optional<std::string> start_error;
        int exit_status;
        // Running out of time takes precedence over the exit status: the row with 137 also has
        // error output, yet the expected text names only the limit.
        bool timed_out;
        std::string failure;  // empty: success
    };
    const std::vector<Case> cases{
        {"windows", std::nullopt, 0, false, ""},
        {"windows", "O sistema não pode encontrar o arquivo especificado.", 0, false,
         "Erro ao executar cmd print fallback: O sistema não pode encontrar o arquivo "
         "especificado."},
        {"windows", std::nullopt, 1, false,
         "Erro ao enviar para impressora (print fallback): falha\xEF\xBF\xBD\n"},
        {"cups", std::nullopt, 0, false, ""},
        {"cups", "No such file or directory", 0, false,
         "Erro ao executar lp print fallback: No such file or directory"},
        {"cups", std::nullopt, 1, false,
         "Erro ao enviar para impressora (lp fallback): falha\xEF\xBF\xBD\n"},
        {"cups", std::nullopt, 137, true,
         "Erro ao enviar para impressora (lp fallback): tempo esgotado após 60 s"},
    };
    // Blanks, quotes and an ampersand would be split or interpreted by a shell. The name has to
    // reach the runner inside a single argument, with no quoting or escaping added.
    const std::string name = "Caixa \"1\" & 2";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.failure);
        const bool windows = std::string(c.profile) == "windows";
        spooler.reset();
        spooler.refuse = "open";
        runner.reset();
        runner.start_error = c.start_error;
        // The first text is the command's standard output and must not turn up in a message. The
        // second is its error output, which is passed on unchanged, down to the escaped bytes and
        // the final newline.
        runner.outcome = {c.exit_status, "saída ignorada", "falha\xEF\xBF\xBD\n", c.timed_out};
        log.clear();

        const Status outcome =
            deliver(name, 4711, windows ? windows_delivery_profile() : cups_delivery_profile());

        // The double records "close" when a connection is destroyed, and a refused open never
        // creates one.
        EXPECT_EQ(spooler.calls, Calls{"open " + name}) << "nothing to close after a failed open";
        ASSERT_EQ(runner.commands.size(), 1U);
        const platform::Command& command = runner.commands[0];
        if (windows) {
            EXPECT_EQ(command.program, "print");
            EXPECT_EQ(command.arguments, (Calls{"/D:Caixa \"1\" & 2", file_text()}));
        } else {
            EXPECT_EQ(command.program, "lp");
            EXPECT_EQ(command.arguments, (Calls{"-d", name, "-o", "raw", file_text()}));
        }
        EXPECT_EQ(runner.bounds[0], std::chrono::milliseconds(60'000));
        // With cups the spooler's own reason is logged before the line about the fallback, while
        // windows logs only the latter. The reason is the fixed text that the double's open()
        // returns.
        const Calls open_failed =
            windows
                ? Calls{"[print_ticket] OpenPrinterW failed, falling back to cmd print"}
                : Calls{"[print_ticket] CUPS printer lookup: The printer or class does not exist.",
                        "[print_ticket] CUPS printer lookup failed, falling back to lp"};
        if (c.failure.empty()) {
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            const std::string done =
                windows ? "[print_ticket] sent raw to printer via print command (fallback)"
                        : "[print_ticket] sent raw to printer via lp command (fallback)";
            // The log is compared as a whole to fix its order: the file, the failed open, then the
            // success line. The failing branch expects the same list without that last line.
            Calls expected{wrote_line()};
            expected.insert(expected.end(), open_failed.begin(), open_failed.end());
            expected.push_back(done);
            EXPECT_EQ(log, expected);
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
            Calls expected{wrote_line()};
            expected.insert(expected.end(), open_failed.begin(), open_failed.end());
            EXPECT_EQ(log, expected);
        }
    }
}

// Without a name there is no printer to open, so delivery goes straight to a command that leaves
// the choice to the system: lp without "-d", or the Print verb through PowerShell. The error texts
// differ from those of the fallback for a named printer.
TEST_F(Delivery, NoPrinterNamedGoesToTheDefaultFallbackWithoutTheSpooler) {
    struct Case {
        const char* profile;
        std::optional<std::string> start_error;
        int exit_status;
        std::string failure;
    };
    const std::vector<Case> cases{
        {"windows", std::nullopt, 0, ""},
        {"windows", "not found", 0, "Erro ao executar PowerShell: not found"},
        {"windows", std::nullopt, 1, "Erro ao iniciar impressão (windows): erro\n"},
        {"cups", std::nullopt, 0, ""},
        {"cups", "No such file or directory", 0, "Erro ao executar lp: No such file or directory"},
        {"cups", std::nullopt, 1, "Erro ao iniciar impressão (lp): erro\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.failure);
        const bool windows = std::string(c.profile) == "windows";
        runner.reset();
        runner.start_error = c.start_error;
        runner.outcome = {c.exit_status, "", "erro\n", false};
        log.clear();

        const Status outcome = deliver(
            std::nullopt, 4711, windows ? windows_delivery_profile() : cups_delivery_profile());

        // The spooler is not reset between rows, so this also shows that no earlier row has
        // touched it.
        EXPECT_TRUE(spooler.calls.empty());
        ASSERT_EQ(runner.commands.size(), 1U);
        if (windows) {
            EXPECT_EQ(runner.commands[0].program, "powershell");
            // Here the path is part of the command text and carries its own double quotes, unlike
            // lp, which gets it as a separate argument.
            EXPECT_EQ(
                runner.commands[0].arguments,
                (Calls{"-NoProfile", "-Command",
                       "Start-Process -FilePath \"" + file_text() + "\" -Verb Print -PassThru"}));
        } else {
            EXPECT_EQ(runner.commands[0].program, "lp");
            EXPECT_EQ(runner.commands[0].arguments, (Calls{"-o", "raw", file_text()}));
        }
        if (c.failure.empty()) {
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            EXPECT_EQ(log, (Calls{wrote_line(),
                                  windows ? "[print_ticket] print started (windows fallback)"
                                          : "[print_ticket] print started (lp default "
                                            "destination)"}));
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
        }
    }
}

// What counts is whether the optional holds a value, not whether the text is empty. An empty name
// is therefore opened like another name, recorded as "open " with nothing after the blank, and no
// default command runs.
TEST_F(Delivery, EmptyPrinterNameIsStillAName) {
    ASSERT_TRUE(deliver(std::string()).is_ok());
    EXPECT_EQ(spooler.calls.front(), "open ");
    EXPECT_TRUE(runner.commands.empty());
}

TEST_F(Delivery, TicketFileHoldsExactlyTheBytesAndIsReplaced) {
    ASSERT_TRUE(deliver(std::nullopt, 0).is_ok());
    EXPECT_EQ(read_bytes(folder.path() / "ticket_0.bin"), ticket);

    // The largest 64-bit unsigned value; a detour through a signed type would name the file
    // ticket_-1.bin.
    ASSERT_TRUE(deliver(std::nullopt, 18446744073709551615ULL).is_ok());
    EXPECT_EQ(read_bytes(folder.path() / "ticket_18446744073709551615.bin"), ticket);

    // The temporary stream closes at the end of the statement, so the 100 bytes are in the file
    // before the delivery starts. Without truncation, 91 of them would remain after the nine of
    // the ticket.
    std::ofstream(folder.path() / "ticket_4711.bin", std::ios::binary)
        << std::string(100, 'x');  // a longer file from an earlier ticket
    ASSERT_TRUE(deliver(std::string("Caixa")).is_ok());
    EXPECT_EQ(read_bytes(folder.path() / "ticket_4711.bin"), ticket);
}

TEST_F(Delivery, BackslashesInThePathAreDoubledInTheLog) {
    // One folder whose name is the three characters a, backslash, b, which a POSIX file system
    // allows. The log is expected to show two backslashes for the one in the name.
    const auto odd = folder.path() / "a\\b";
    std::filesystem::create_directory(odd);
    // The fixture's deliver() always writes to the test folder itself, so another folder needs its
    // own set of tools.
    DeliveryTools tools{spooler, runner, odd, std::chrono::milliseconds(60'000)};
    ASSERT_TRUE(deliver_ticket(ticket, 5, std::nullopt, windows_delivery_profile(), tools,
                               [this](std::string_view line) { log.emplace_back(line); })
                    .is_ok());
    EXPECT_EQ(log.front(), "[print_ticket] wrote temp file: \"" + folder.path().string() +
                               "/a\\\\b/ticket_5.bin\"");
}

// The folder "missing" is never created, and delivery is expected to report that rather than
// create it. Both routes are tried, with and without a printer name, because the file is written
// ahead of either.
TEST_F(Delivery, UnwritableTempFolderFailsBeforeAnyPrinterIsContacted) {
    DeliveryTools tools{spooler, runner, folder.path() / "missing",
                        std::chrono::milliseconds(60'000)};
    for (const std::optional<std::string>& printer :
         {std::optional<std::string>("Caixa"), std::optional<std::string>()}) {
        const Status outcome =
            deliver_ticket(ticket, 1, printer, cups_delivery_profile(), tools,
                           [this](std::string_view line) { log.emplace_back(line); });
        ASSERT_FALSE(outcome.is_ok());
        EXPECT_EQ(outcome.error(),
                  "Erro ao escrever arquivo temporário: No such file or directory");
    }
    EXPECT_TRUE(spooler.calls.empty());
    EXPECT_TRUE(runner.commands.empty());
    // Even the line about the written file is absent, since it is logged only once the file
    // exists.
    EXPECT_TRUE(log.empty());
}

TEST_F(Delivery, SymbolicLinkInPlaceOfTheTicketFileIsNotFollowed) {
    const auto target = folder.path() / "precious";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, folder.path() / "ticket_4711.bin");
    const Status outcome = deliver(std::string("Caixa"));
    ASSERT_FALSE(outcome.is_ok());
    // This is the system's text for ELOOP. The link makes the delivery fail as a whole: its target
    // keeps its content and no printer is opened.
    EXPECT_EQ(outcome.error(),
              "Erro ao escrever arquivo temporário: Too many levels of symbolic links");
    EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(spooler.calls.empty());
}

}  // namespace
}  // namespace turnora::printing
