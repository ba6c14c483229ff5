// Each event an operator acts on is written at its level where it happens:
// the services' own lines, collected with their levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "health/health_monitor.h"
#include "health/page_log.h"
#include "platform/linux/cups_job_follower.h"
#include "printing/printing_service.h"
#include "settings/settings.h"
#include "support/temp_folder.h"

namespace turnora {
namespace {

using namespace std::chrono_literals;

// Holds its own copy of the text, so a line can still be compared long after the call that wrote
// it.
struct Line {
    LogLevel level;
    std::string text;
};

// Collects lines with their levels.
struct Collected {
    std::vector<Line> lines;
    // The returned sink captures this object by pointer, so a Collected must outlive every service
    // that was given its sink. In the test it is declared first and so destroyed last.
    LogSink sink() {
        return [this](LogLevel level, std::string_view text) {
            // The view is good only for the length of the call, hence the copy into a string.
            lines.push_back({level, std::string(text)});
        };
    }
    // The level of the first line that starts with `start`; none when none does.
    std::optional<LogLevel> level_of(std::string_view start) const {
        // Lines are kept in the order they were written and the first match wins. A short prefix
        // such as "[settings] " therefore gives the level of the earliest such line, and the order
        // of steps in the test matters.
        for (const Line& line : lines) {
            if (line.text.starts_with(start)) {
                return line.level;
            }
        }
        return std::nullopt;
    }
};

// A print system whose printer is as the test sets it, and whose jobs fail
// or print as told.
struct ScriptedPrinter final : platform::PrintSystem {
    // Empty stands for a printer with nothing wrong; one entry such as "media-empty" is enough to
    // make it unavailable.
    std::vector<std::string> reasons;
    Status answer = ok_status();
    Result<std::vector<model::PrinterInfo>> list_printers(const LogSink& /*log*/) override {
        return Result<std::vector<model::PrinterInfo>>::ok({});
    }
    Status print_raw(const std::optional<std::string>& /*printer*/,
                     const platform::RawDocument& /*document*/, const LogSink& /*log*/) override {
        // The document is not looked at: whether a ticket prints depends on `answer` alone, which
        // the test changes between two tickets.
        return answer;
    }
    platform::PrinterCondition printer_status(const std::optional<std::string>& printer) override {
        return {printer.value_or("Recibo"), reasons};
    }
};

// A scheduler that says a job ended as the test sets it.
struct EndedJobs final : platform::CupsScheduler {
    // IPP job-state 8 is aborted, which the expected line spells out as "ended aborted".
    int state = 8;
    platform::QueueListing list_queues() override { return {}; }
    platform::RawJobOutcome print_raw_job(std::string_view, std::string_view,
                                          std::span<const std::uint8_t>,
                                          std::chrono::milliseconds) override {
        return {};
    }
    platform::QueueState queue_state(const std::optional<std::string>&,
                                     std::chrono::milliseconds) override {
        return {};
    }
    platform::JobLookup job_state(int, std::chrono::milliseconds) override {
        // The job is found already ended at the first look, so the follower needs no second one to
        // learn its end.
        return {platform::JobLookup::Outcome::found, state};
    }
    std::optional<std::vector<platform::UnfinishedJob>> unfinished_jobs(
        const std::string&, std::chrono::milliseconds) override {
        // An empty list says that no jobs are left, which differs from nullopt, where there is no
        // list at all.
        return std::vector<platform::UnfinishedJob>{};
    }
    bool cancel_job(int, std::chrono::milliseconds) override { return true; }
};

TEST(LogLevels, EachOperatorEventAtItsLevel) {
    Collected collected;
    const LogSink log = collected.sink();
    testing::TempFolder folder;
    auto printer = std::make_shared<ScriptedPrinter>();
    // The service writes to the same sink as all later steps, so the lines of the whole test land
    // in one list. The folder is handed over as a function that captures `folder` by reference,
    // and `folder` therefore has to stay alive as long as the service.
    const printing::PrintingService printing(
        log, printer, {}, [&] { return folder.path(); }, std::make_shared<model::NoHealthRecord>());

    // The status is read twice, first with a reason and then with none. The printer thus goes from
    // unavailable to ready again, and the two calls give the first two lines of the table below.
    printer->reasons = {"media-empty"};
    (void)printing.get_printer_status(std::string("Recibo"));
    printer->reasons = {};
    (void)printing.get_printer_status(std::string("Recibo"));
    // Only the label is set. The id keeps its default, which is why the expected lines say "(id
    // 0)".
    model::PrintTicketPayload payload;
    payload.ticket_label = "A001";
    printer->answer =
        Status::fail("Erro ao imprimir: a impressora Recibo não recebeu a senha em 6 s");
    (void)printing.print_ticket(payload);
    printer->answer = ok_status();
    // A second label keeps the two outcomes apart: A001 fails and A002 prints, and each is looked
    // up by its own prefix.
    payload.ticket_label = "A002";
    (void)printing.print_ticket(payload);

    {
        auto scheduler = std::make_shared<EndedJobs>();
        // Looks after 10 ms and then at most 20 ms apart bring the job's end well within the
        // second that the loop below allows.
        platform::CupsJobFollower follower(scheduler, log,
                                           {.first_look = 10ms, .longest_gap = 20ms});
        follower.follow(12, "Recibo");
        // The end of the job is reported some time after follow() returns, so the test polls for
        // it: 200 rounds of 5 ms, about one second at most. If the line does not come, the loop
        // just ends, and the table check below fails for want of a level.
        for (int i = 0; i < 200 && !collected.level_of("[print_ticket] job 12"); ++i) {
            std::this_thread::sleep_for(5ms);
        }
    }

    // A folder is passed where a file is expected, so it cannot be read as settings. This has to
    // come before the file with the bad value, because the table takes the level of the first
    // "[settings] " line.
    testing::TempFolder settings_folder;
    (void)settings::read_settings_file(settings_folder.path(), true, settings::BuildKind::release,
                                       log);
    const auto bad = settings_folder.path() / "totem.conf";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the file is read. "perhaps" is no value for a switch.
    std::ofstream(bad) << "[totem]\nkiosk = perhaps\n";
    (void)settings::read_settings_file(bad, true, settings::BuildKind::release, log);

    health::PageLog page(log);
    page.write(LogLevel::warning, "[App] falha ao atualizar os dados do totem");

    // Each row pairs the start of a line with its level; `event` only names the row when a check
    // fails.
    const struct {
        const char* event;
        std::string_view line_start;
        LogLevel level;
    } events[] = {
        {"printer not ready", "[get_printer_status] Recibo: unavailable (media-empty)",
         LogLevel::warning},
        {"printer ready again", "[get_printer_status] Recibo: ready", LogLevel::info},
        {"a ticket not printed",
         "[print_ticket] ticket A001 (id 0) not printed: ", LogLevel::error},
        {"a ticket printed", "[print_ticket] ticket A002 (id 0) printed", LogLevel::info},
        {"a job aborted", "[print_ticket] job 12 on Recibo ended aborted", LogLevel::error},
        {"settings file unreadable", "[settings] ", LogLevel::error},
        {"the page's own warning", "[App] falha ao atualizar", LogLevel::warning},
    };
    for (const auto& event : events) {
        // An optional is compared with a level, so a line that was not written at all fails here
        // just as one at the wrong level does.
        EXPECT_EQ(collected.level_of(event.line_start), event.level) << event.event;
    }
    // The line about the bad value is found by the key it mentions, since the prefix lookup stops
    // at the earlier line about the unreadable file.
    const auto ignored =
        std::find_if(collected.lines.begin(), collected.lines.end(),
                     [](const Line& l) { return l.text.find("kiosk") != std::string::npos; });
    // Must stop the test on failure, as the next line dereferences the iterator.
    ASSERT_NE(ignored, collected.lines.end());
    EXPECT_EQ(ignored->level, LogLevel::warning) << ignored->text;
}

}  // namespace
}  // namespace turnora
