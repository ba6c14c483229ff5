// The CUPS print system through a scripted scheduler and a scripted runner:
// the raw job's outcomes, the lp fallbacks with their commands and texts, and
// the listing's lines and failure texts.
#include "platform/linux/cups_print_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "doubles.h"

namespace turnora::platform {
namespace {

using testing::FakePorts;
using testing::ScriptedRunner;
using testing::ScriptedScheduler;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Nine bytes with a zero in the middle and values above 0x7F: a ticket handled as a C string would
// be cut short, and the expected count of 9 would not be met.
const std::vector<std::uint8_t> kTicket{0x1B, 0x40, 0x41, 0x00, 0xFF, 0x1D, 0x56, 0x41, 0x10};
// Given along with the bytes and passed to lp by name when the raw way is not open.
const std::filesystem::path kFile = "/tmp/kiosk/ticket_4711.bin";

// Each print() or list() builds a new print system around the same scheduler and runner. A test
// scripts the doubles, calls, and then reads what they recorded; nothing carries over between
// calls inside the print system itself.
class CupsPrinting : public ::testing::Test {
  protected:
    Status print(const std::optional<std::string>& printer) {
        // The 60 s is the limit for the whole delivery; the lp tests check how much of it is
        // passed on.
        CupsPrintSystem system(scheduler, runner, {.delivery = std::chrono::milliseconds(60'000)});
        return system.print_raw(printer, {"Turnora Ticket", kTicket, kFile}, collect());
    }
    Result<std::vector<model::PrinterInfo>> list() {
        CupsPrintSystem system(scheduler, runner);
        return system.list_printers(collect());
    }
    // Keeps the text only; levels play no part in these tests. The sink refers to the fixture,
    // which outlives the systems built in its methods.
    LogSink collect() {
        return [this](std::string_view line) { log.emplace_back(line); };
    }

    // Shared with the print system under test, so that answers can be changed between calls on the
    // same system.
    std::shared_ptr<ScriptedScheduler> scheduler = std::make_shared<ScriptedScheduler>();
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    Lines log;
};

TEST_F(CupsPrinting, RawJobThatTheSchedulerTakesOrRefuses) {
    ASSERT_TRUE(print(std::string("Balcao")).is_ok());
    // The recorded entry holds the queue, the job's title and the number of bytes received, here
    // all 9 of the ticket.
    EXPECT_EQ(scheduler->jobs, Lines{"Balcao Turnora Ticket 9"});
    EXPECT_EQ(log, Lines{"[print_ticket] sent raw to printer via cupsWriteRequestData (written 9 "
                         "bytes)"});

    // A refusal once the queue is found ends the command: no fallback. The
    // scheduler's own words say why, when it gave them.
    log.clear();
    // The fields are the outcome, the call that failed or the lookup's reason, the job number, and
    // the scheduler's own words.
    scheduler->job = {RawJobOutcome::Outcome::refused, "cupsGetResponse", 0,
                      "Too many active jobs."};
    const Status refused = print(std::string("Balcao"));
    ASSERT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.error(), "Erro ao imprimir: o CUPS recusou a senha: Too many active jobs.");
    EXPECT_EQ(log, Lines{"[print_ticket] cupsGetResponse falhou: Too many active jobs."});
    // A second try through lp could print a ticket that the user has been told was refused, so no
    // command may have run.
    EXPECT_TRUE(runner->commands.empty());

    // Without words from the scheduler, the failure names the call that failed instead.
    scheduler->job = {RawJobOutcome::Outcome::refused, "cupsWriteRequestData", 0, ""};
    EXPECT_EQ(print(std::string("Balcao")).error(), "cupsWriteRequestData falhou");
}

// A ticket is printed once the scheduler has finished its job; one it ends
// otherwise, or has not finished in time, fails. A job given up on is
// cancelled (it would print later for nobody); when nothing else tells why
// the printer took nothing, a printer check that prints nothing (ESC @) waits
// in its place, once.
TEST_F(CupsPrinting, ATicketPrintsOnceItsJobIsFinished) {
    // The recorded form of the check job: queue, title, and the two bytes of ESC @.
    const std::string check = "Balcao Turnora Printer Check 2";
    struct Case {
        const char* what;
        // What the scheduler says about the ticket's job whenever it is asked.
        JobLookup lookup;
        int printer_state;  // IPP printer-state when the job is given up on
        // The jobs still on the queue when the ticket is given up on; a printer check among them
        // means that no second one is sent.
        std::vector<UnfinishedJob> left;
        // Empty means that the ticket counts as printed.
        std::string failure;
        // Job numbers that must have been cancelled. A job that has already ended is left alone.
        std::vector<int> cancelled;
        // Jobs sent after the ticket itself: the printer check, or none.
        Lines jobs;
    };
    // The lookups carry IPP job states: 3 pending, 5 processing, 7 canceled, 8 aborted, 9
    // completed. The printer states are 3 idle, 4 processing and 5 stopped. A job the scheduler no
    // longer knows counts as printed. In the stopped queue job 12 is cancelled but no check is
    // sent, since the stopped state already tells why nothing prints.
    const std::vector<Case> cases{
        {"finished", {JobLookup::Outcome::found, 9}, 3, {}, "", {}, {}},
        {"forgotten by the scheduler", {JobLookup::Outcome::unknown, 0}, 3, {}, "", {}, {}},
        {"aborted",
         {JobLookup::Outcome::found, 8},
         3,
         {},
         "Erro ao imprimir: o trabalho 12 em Balcao terminou sem imprimir (aborted)",
         {},
         {}},
        {"cancelled",
         {JobLookup::Outcome::found, 7},
         3,
         {},
         "Erro ao imprimir: o trabalho 12 em Balcao terminou sem imprimir (canceled)",
         {},
         {}},
        {"pending in a stopped queue",
         {JobLookup::Outcome::found, 3},
         5,
         {},
         "Erro ao imprimir: a impressora Balcao não recebeu a senha em 1 s",
         {12},
         {}},
        {"processing for a printer that takes nothing",
         {JobLookup::Outcome::found, 5},
         4,
         {},
         "Erro ao imprimir: a impressora Balcao não recebeu a senha em 1 s",
         {12},
         {check}},
        {"behind a printer check already waiting",
         {JobLookup::Outcome::found, 3},
         4,
         {{11, 5, 9s, "Turnora Printer Check"}},
         "Erro ao imprimir: a impressora Balcao não recebeu a senha em 1 s",
         {12},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scheduler->lookup = c.lookup;
        scheduler->state.printer_state = c.printer_state;
        scheduler->unfinished = c.left;
        // The doubles are shared by all cases, so what one recorded must be gone before the next.
        scheduler->cancelled.clear();
        log.clear();
        // A short reach keeps the cases that time out quick. The 300 ms appear as "1 s" in the
        // failure text, so a part of a second is rounded up and not shown as 0.
        CupsPrintSystem system(scheduler, runner, {.reach = 300ms});
        const Status printed =
            system.print_raw(std::string("Balcao"), {"Turnora Ticket", kTicket, kFile}, collect());
        if (c.failure.empty()) {
            EXPECT_TRUE(printed.is_ok()) << printed.error();
        } else {
            ASSERT_FALSE(printed.is_ok());
            EXPECT_EQ(printed.error(), c.failure);
        }
        EXPECT_EQ(scheduler->cancelled, c.cancelled);
        // The ticket is sent first in each case; with it removed, the list holds just what was
        // sent in its place.
        scheduler->jobs.erase(scheduler->jobs.begin());  // the ticket itself
        EXPECT_EQ(scheduler->jobs, c.jobs);
        scheduler->jobs.clear();
    }
    // The log is cleared for each case, so this is the last line of the last one. There the
    // waiting check came from earlier, yet the text is the same as if it had been sent now.
    EXPECT_EQ(log.back(),
              "[print_ticket] job 12 on Balcao not printed in time and cancelled, so that it does "
              "not print later for nobody; a printer check that prints nothing waits in its place "
              "until the printer takes work again");
}

// The status counts every job on the queue, whoever sent it: one not finished
// after a few seconds means the printer takes no work. The queue's network
// printer is asked itself while nothing prints.
TEST_F(CupsPrinting, StatusFromTheQueueItsJobsAndItsPrinter) {
    auto ports = std::make_shared<FakePorts>();
    // One system serves all the steps below, which change the doubles between calls.
    CupsPrintSystem system(scheduler, runner, {}, nullptr, ports);
    scheduler->state.name = "Recibo";
    // The address has no port; the expected connection goes to 9100, the usual port for raw
    // printing.
    scheduler->state.device_uri = "socket://192.0.2.10";
    // Asks afresh at each use, so each expectation sees the doubles as the lines above it left
    // them.
    const auto status = [&] { return system.printer_status(std::string("Recibo")).reasons; };

    ports->answers["tcp://192.0.2.10:9100"] = {0x12, 0x12, 0x12};
    EXPECT_EQ(status(), Lines{});
    EXPECT_EQ(ports->opened, Lines{"tcp://192.0.2.10:9100"});

    // One of the answers reports missing paper, although the queue itself still says nothing of
    // it.
    ports->answers["tcp://192.0.2.10:9100"] = {0x1A, 0x32, 0x72};
    EXPECT_EQ(status(), Lines{"media-empty"});
    // With no answers scripted the connection opens but stays silent. That is no fault, as long as
    // no printer check is waiting.
    ports->answers.clear();
    EXPECT_EQ(status(), Lines{}) << "a printer without ESC/POS status is there: that is all";
    // A refused connection, unlike silence, is a reason of its own.
    ports->refuse_open = "Connection refused";
    EXPECT_EQ(status(), Lines{"offline"});

    ports->opened.clear();
    // The fields are the job's number, its state, how long it has waited and its title. One second
    // is still within the time a ticket may take.
    scheduler->unfinished = std::vector<UnfinishedJob>{{7, 5, 1s, "Turnora Ticket"}};
    EXPECT_EQ(status(), Lines{}) << "a job under way is no sign yet";
    EXPECT_TRUE(ports->opened.empty()) << "the printer is not asked while it prints";
    // The same job after 5 s counts as waiting too long. The printer is now asked as well, and its
    // refusal adds the second reason.
    scheduler->unfinished = std::vector<UnfinishedJob>{{7, 5, 5s, "Turnora Ticket"}};
    EXPECT_EQ(status(), (Lines{"jobs-waiting", "offline"}));
    // With a job that has only just arrived behind the old one, "offline" is gone although the
    // port would still refuse: the old job counts, but the printer is not asked.
    scheduler->unfinished =
        std::vector<UnfinishedJob>{{7, 5, 5s, "Turnora Ticket"}, {8, 3, 0s, "Turnora Ticket"}};
    EXPECT_EQ(status(), Lines{"jobs-waiting"});

    // A printer check waits from its first second. It ends once the printer
    // answers with nothing wrong, not while it accepts a connection and
    // keeps silent (it may not be reading at all).
    ports->opened.clear();
    // The answers are still empty from above, so the printer now accepts the connection and says
    // nothing.
    ports->refuse_open.clear();
    // A ticket aged 0 or 1 s gave no reason, but a check is sent only after a ticket failed, so
    // its age does not matter.
    scheduler->unfinished = std::vector<UnfinishedJob>{{9, 5, 0s, "Turnora Printer Check"}};
    EXPECT_EQ(status(), Lines{"jobs-waiting"});
    EXPECT_TRUE(scheduler->cancelled.empty());
    // The answers are good again: the check has served its purpose, is cancelled as job 9, and the
    // same call already reports no reason.
    ports->answers["tcp://192.0.2.10:9100"] = {0x12, 0x12, 0x12};
    EXPECT_EQ(status(), Lines{});
    EXPECT_EQ(scheduler->cancelled, std::vector<int>{9});
    scheduler->cancelled.clear();
    ports->answers.clear();

    // A stopped queue is reason enough; its printer is not asked.
    ports->opened.clear();
    // An empty list leaves the stopped state as the one thing that can give a reason.
    scheduler->unfinished = std::vector<UnfinishedJob>{};
    scheduler->state.printer_state = 5;
    EXPECT_EQ(status(), Lines{"stopped"});
    EXPECT_TRUE(ports->opened.empty());

    // Devices the kiosk cannot reach itself are not asked.
    scheduler->state.printer_state = 3;
    // A USB device is reached by the scheduler and not over the network, so only the queue can
    // tell its condition.
    scheduler->state.device_uri = "usb://EPSON/TM-T20?serial=1";
    EXPECT_EQ(status(), Lines{});
    EXPECT_TRUE(ports->opened.empty());
}

TEST_F(CupsPrinting, QueueThatCannotBeFoundTakesLp) {
    // `start_error` is set when lp could not be started at all; the exit status and the timeout
    // matter only when it did start.
    struct Case {
        std::optional<std::string> start_error;
        int exit_status;
        bool timed_out;
        std::string failure;  // empty: success
    };
    // The texts keep the causes apart: lp not started, lp ended with an error and its own words,
    // and lp stopped at the deadline. In the last case the timeout wins over both the exit status
    // 137 and what lp wrote.
    const std::vector<Case> cases{
        {std::nullopt, 0, false, ""},
        {"No such file or directory", 0, false,
         "Erro ao executar lp print fallback: No such file or directory"},
        {std::nullopt, 1, false,
         "Erro ao enviar para impressora (lp fallback): falha\xEF\xBF\xBD\n"},
        {std::nullopt, 137, true,
         "Erro ao enviar para impressora (lp fallback): tempo esgotado após 60 s"},
    };
    // Quotes, a space and an ampersand would be split or interpreted by a shell. The name must
    // reach lp unchanged, as one argument.
    const std::string name = "Caixa \"1\" & 2";
    scheduler->job = {RawJobOutcome::Outcome::no_queue, "The printer or class does not exist.", 0,
                      ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // Clears the recorded commands as well, so that exactly one is expected in each round.
        runner->reset();
        runner->start_error = c.start_error;
        // The standard output holds no request id, so there is no job to follow, and exit status 0
        // alone makes the print a success. On failure the error output is what gets quoted.
        runner->outcome = {c.exit_status, "saída ignorada", "falha\xEF\xBF\xBD\n", c.timed_out};
        log.clear();

        const Status outcome = print(name);

        ASSERT_EQ(runner->commands.size(), 1U);
        EXPECT_EQ(runner->commands[0].program, "lp");
        // "-o raw" makes the scheduler pass the file on unfiltered, as the direct way would.
        EXPECT_EQ(runner->commands[0].arguments, (Lines{"-d", name, "-o", "raw", kFile.string()}));
        // One deadline for the whole ticket: lp gets what the scheduler left.
        EXPECT_LE(runner->bounds[0], std::chrono::milliseconds(60'000));
        // The lower bound shows that the lookup used up little of the 60 s and that lp does not
        // get some short limit of its own.
        EXPECT_GT(runner->bounds[0], std::chrono::milliseconds(50'000));
        // These two lines come first whatever lp does; a third follows only on success, since a
        // failure is told by the returned error.
        Lines expected{"[print_ticket] CUPS printer lookup: The printer or class does not exist.",
                       "[print_ticket] CUPS printer lookup failed, falling back to lp"};
        if (c.failure.empty()) {
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            expected.emplace_back("[print_ticket] sent raw to printer via lp command (fallback)");
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
        }
        EXPECT_EQ(log, expected);
    }
}

// With no name there is no queue to send a raw job to, so lp is the first choice here and not a
// fallback. Its log and failure texts are therefore worded differently from those above.
TEST_F(CupsPrinting, NoPrinterNamedGoesToTheDefaultDestinationThroughLp) {
    struct Case {
        std::optional<std::string> start_error;
        int exit_status;
        std::string failure;
    };
    // The same three ends as for a named printer, each with the text that does not mention a
    // fallback.
    const std::vector<Case> cases{
        {std::nullopt, 0, ""},
        {"No such file or directory", 0, "Erro ao executar lp: No such file or directory"},
        {std::nullopt, 1, "Erro ao iniciar impressão (lp): erro\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        runner->reset();
        runner->start_error = c.start_error;
        runner->outcome = {c.exit_status, "", "erro\n", false};
        log.clear();

        const Status outcome = print(std::nullopt);

        // Nothing was sent to the scheduler directly.
        EXPECT_TRUE(scheduler->jobs.empty());
        ASSERT_EQ(runner->commands.size(), 1U);
        EXPECT_EQ(runner->commands[0].program, "lp");
        // Without "-d" lp picks the default destination itself.
        EXPECT_EQ(runner->commands[0].arguments, (Lines{"-o", "raw", kFile.string()}));
        if (c.failure.empty()) {
            ASSERT_TRUE(outcome.is_ok()) << outcome.error();
            EXPECT_EQ(log, Lines{"[print_ticket] print started (lp default destination)"});
        } else {
            ASSERT_FALSE(outcome.is_ok());
            EXPECT_EQ(outcome.error(), c.failure);
        }
    }
}

TEST_F(CupsPrinting, SchedulerThatDoesNotAnswerIsTheFailureWithoutLp) {
    // lp would only ask the same scheduler, and blame the printer.
    scheduler->job = {RawJobOutcome::Outcome::unreachable,
                      "/run/cups/cups.sock: tempo esgotado após 30 s", 0, ""};
    // A named printer fails at the raw job, and the scheduler's reason, with the socket it was
    // tried at, is passed on whole.
    const Status named = print(std::string("Balcao"));
    ASSERT_FALSE(named.is_ok());
    EXPECT_EQ(named.error(),
              "Erro ao conectar ao CUPS: /run/cups/cups.sock: tempo esgotado após 30 s");
    EXPECT_EQ(log, Lines{"[print_ticket] CUPS printer lookup: scheduler unreachable at "
                         "/run/cups/cups.sock: tempo esgotado após 30 s"});

    // For a print with no name the scheduler is reached through the queue state, so that is what
    // has to be unreachable in this half.
    scheduler->state.outcome = QueueState::Outcome::unreachable;
    scheduler->state.reason = "/run/cups/cups.sock: Connection refused";
    const Status unnamed = print(std::nullopt);
    ASSERT_FALSE(unnamed.is_ok());
    EXPECT_EQ(unnamed.error(), "Erro ao conectar ao CUPS: /run/cups/cups.sock: Connection refused");
    // Covers both prints: lp was not started for either.
    EXPECT_TRUE(runner->commands.empty());
}

TEST_F(CupsPrinting, StatusOfANamedQueueOrOfTheDefault) {
    // A limit other than the default, so that the bounds checked below can only come from here.
    CupsPrintSystem system(scheduler, runner, {.status = std::chrono::milliseconds(1'500)});
    scheduler->state.name = "Recepcao";
    scheduler->state.printer_state = 5;
    // Printer state 5 gives "stopped", the reason "paused" adds nothing to it and is dropped, and
    // "media-empty-error" loses its severity suffix.
    scheduler->state.state_reasons = {"paused", "media-empty-error"};
    EXPECT_EQ(system.printer_status(std::string("Recepcao")),
              (PrinterCondition{"Recepcao", {"stopped", "media-empty"}}));
    EXPECT_EQ(system.printer_status(std::nullopt),
              (PrinterCondition{"Recepcao", {"stopped", "media-empty"}}))
        << "the default destination is named by the scheduler";
    // "(default)" is how the scheduler double records a question without a name.
    EXPECT_EQ(scheduler->states_asked, (Lines{"Recepcao", "(default)"}));
    // Parentheses and not braces: two entries of 1500 ms, one for each question, not a list of two
    // values.
    EXPECT_EQ(scheduler->bounds,
              (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(1'500))));

    // Starts from a blank state, so neither the name nor the reasons from above can leak into the
    // answers below.
    scheduler->state = {};
    scheduler->state.outcome = QueueState::Outcome::no_default;
    EXPECT_EQ(system.printer_status(std::nullopt), (PrinterCondition{"", {"no-printer"}}));
    // A queue that does not exist has no name of its own to give, so the name that was asked for
    // is reported.
    scheduler->state.outcome = QueueState::Outcome::no_queue;
    EXPECT_EQ(system.printer_status(std::string("Sumiu")),
              (PrinterCondition{"Sumiu", {"unknown-printer"}}));
}

// The number is what follows the last hyphen, since queue names may hold hyphens too:
// "Termica-Totem-7" is job 7 on "Termica-Totem". Without a number, with letters in its place, or
// with an empty name before the hyphen there is no job, and the result is nullopt.
TEST(LpJob, ReadsTheRequestIdLpPrints) {
    EXPECT_EQ(lp_job("request id is Recibo-12 (1 file(s))\n"), (LpJob{"Recibo", 12}));
    EXPECT_EQ(lp_job("request id is Termica-Totem-7 (0 file(s))\n"), (LpJob{"Termica-Totem", 7}));
    EXPECT_EQ(lp_job(""), std::nullopt);
    EXPECT_EQ(lp_job("request id is Recibo (1 file(s))"), std::nullopt);
    EXPECT_EQ(lp_job("request id is Recibo-x (1 file(s))"), std::nullopt);
    EXPECT_EQ(lp_job("request id is -3 (1 file(s))"), std::nullopt);
}

// The second name holds two bytes that are not valid UTF-8. Each becomes one replacement character
// (EF BF BD), both in the list and in the log.
TEST_F(CupsPrinting, ListingSpeaksOfItsOwnTool) {
    scheduler->listing = {
        QueueListing::Outcome::listed, "", {{"Balcao", false}, {"Recep\xE7\xE3o", true}}};
    const auto listed = list();
    ASSERT_TRUE(listed.is_ok()) << listed.error();
    // The order and the default flag are those of the scheduler's listing.
    EXPECT_EQ(listed.value(), (std::vector<model::PrinterInfo>{
                                  {"Balcao", false}, {"Recep\xEF\xBF\xBD\xEF\xBF\xBDo", true}}));
    EXPECT_EQ(log, (Lines{"[Linux] Listando destinos CUPS",
                          "[Linux] Impressora encontrada: Balcao (default: false)",
                          "[Linux] Impressora encontrada: Recep\xEF\xBF\xBD\xEF\xBF\xBDo (default: "
                          "true)",
                          "[Linux] Total de impressoras: 2"}));

    // The log gathers lines over the whole test, so it is emptied before each listing to compare
    // just that one's.
    log.clear();
    scheduler->listing = {QueueListing::Outcome::refused, "Forbidden", {}};
    const auto refused = list();
    ASSERT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.error(), "CUPS error: Forbidden");
    // A refusal is written to the log as well as returned, each with its own wording.
    EXPECT_EQ(log, (Lines{"[Linux] Listando destinos CUPS", "[Linux] Erro do CUPS: Forbidden"}));

    log.clear();
    scheduler->listing = {
        QueueListing::Outcome::unreachable, "/run/cups/cups.sock: No such file or directory", {}};
    const auto unreachable = list();
    ASSERT_FALSE(unreachable.is_ok());
    EXPECT_EQ(unreachable.error(),
              "Erro ao conectar ao CUPS: /run/cups/cups.sock: No such file or directory");
    // An unreachable scheduler leaves only the opening line in the log; the reason is carried by
    // the returned error alone.
    EXPECT_EQ(log, Lines{"[Linux] Listando destinos CUPS"});
}

}  // namespace
}  // namespace turnora::platform
