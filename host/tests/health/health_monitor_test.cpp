/*
 * Drives a `HealthMonitor` through time with no real clock, timer or file. Events change the
 * monitor's record and may put a delayed task in the harness queue; running that task by hand
 * advances the clock and hands the record to the fake store as JSON. The tests then compare the
 * delays asked for, the texts written and the lines logged. The harness has to outlive the
 * monitor, because the callbacks it passes in point back to it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "health/health_monitor.h"
#include "support.h"

namespace turnora::health {
namespace {

using namespace testing;

// A clock the test moves, a scheduler whose tasks the test runs, and a store
// that keeps every text written.
struct Harness {
    // Time since `noon()`; tests move it before an event to set the time that event is recorded
    // with.
    std::chrono::milliseconds now{0};
    // Each entry is a delay and its task. The delay counts from the moment of the scheduling call,
    // which is not stored, so `run_next` has to be told it.
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> scheduled;
    std::vector<std::string> written;
    std::vector<std::string> log;
    // Asked after the text has been kept, so `written` also contains the attempts that fail.
    std::function<Status()> write_outcome = [] { return ok_status(); };

    std::shared_ptr<HealthMonitor> start() {
        HealthRecord initial;
        initial.version = "1.0.1";
        initial.started_at = noon();
        return HealthMonitor::start(
            initial, {.now = [this] { return at(now); },
                      .schedule =
                          [this](std::chrono::milliseconds delay, std::function<void()> task) {
                              scheduled.emplace_back(delay, std::move(task));
                          },
                      .write =
                          [this](const std::string& text) {
                              written.push_back(text);
                              return write_outcome();
                          },
                      .log = [this](std::string_view line) { log.emplace_back(line); }});
    }

    // Runs the oldest scheduled task at the time it was due.
    std::chrono::milliseconds run_next(std::chrono::milliseconds scheduled_at) {
        // The task is taken off the queue before it runs, so that it may schedule another one. The
        // queue must not be empty here.
        auto [delay, task] = std::move(scheduled.front());
        scheduled.pop_front();
        // A task scheduled at 200ms with a delay of 800ms runs with the clock at 1000ms.
        now = scheduled_at + delay;
        task();
        return delay;
    }

    [[nodiscard]] Json last_written() const { return Json::parse(written.back()); }
};

model::HealthReport screen(const char* name) {
    model::HealthReport report;
    report.screen = name;
    return report;
}

TEST(HealthMonitor, WritesAtOnceThenAtMostOnceASecond) {
    Harness h;
    const auto monitor = h.start();
    ASSERT_EQ(h.scheduled.size(), 1u);
    EXPECT_EQ(h.run_next(0ms), 0ms) << "the first record is written at once";
    ASSERT_EQ(h.written.size(), 1u);
    EXPECT_TRUE(h.last_written()["screen"].is_null());

    h.now = 200ms;
    monitor->page_reported(screen("loading"));
    h.now = 500ms;
    monitor->page_reported(screen("attract"));
    // The report at 200ms asked for the write, 1000 - 200 = 800ms ahead. The one at 500ms finds it
    // pending and adds no task.
    ASSERT_EQ(h.scheduled.size(), 1u) << "changes within the second share one write";
    EXPECT_EQ(h.run_next(200ms), 800ms) << "a second after the last write";
    ASSERT_EQ(h.written.size(), 2u);
    EXPECT_EQ(h.last_written()["screen"]["name"], "attract");
    // The time is that of the report, 500ms, not that of the write at 1000ms.
    EXPECT_EQ(h.last_written()["screen"]["since"], "2026-05-06T12:00:00.500Z");

    monitor->page_reported(screen("attract"));
    EXPECT_TRUE(h.scheduled.empty()) << "a report that changes nothing writes nothing";

    h.now = 5s;
    monitor->ticket_printed(Status::fail("WritePrinter falhou"));
    EXPECT_EQ(h.run_next(5s), 0ms) << "long after the last write: at once";
    EXPECT_EQ(h.last_written()["print"]["last_failure"]["text"], "WritePrinter falhou");
}

TEST(HealthMonitor, SaysOncePerStreakThatTheRecordCannotBeWritten) {
    Harness h;
    // Two writes fail but only the first is logged; the third succeeds and logs the recovery.
    h.write_outcome = [] { return Status::fail("cannot rename: Read-only file system"); };
    const auto monitor = h.start();
    h.run_next(0ms);
    monitor->page_reported(screen("loading"));
    h.run_next(0ms);
    h.write_outcome = [] { return ok_status(); };
    monitor->page_reported(screen("attract"));
    h.run_next(1s);
    EXPECT_EQ(h.log, (std::vector<std::string>{
                         "[health] cannot write the health record: cannot rename: Read-only file "
                         "system",
                         "[health] the health record is written again"}));
}

TEST(HealthMonitor, AClosingKioskWritesItsLastChangeAtOnce) {
    Harness h;
    const auto monitor = h.start();
    h.run_next(0ms);
    h.now = 300ms;
    monitor->page_reported(screen("setup"));
    // The change at 300ms would otherwise wait until 1000ms. `flush` writes within the call,
    // without the queued task being run.
    monitor->flush();
    ASSERT_EQ(h.written.size(), 2u) << "the change did not wait for its turn";
    EXPECT_EQ(h.last_written()["screen"]["name"], "setup");
    monitor->flush();
    EXPECT_EQ(h.written.size(), 2u) << "nothing left to write";
}

TEST(HealthMonitor, APendingWriteOfAMonitorGoneDoesNothing) {
    Harness h;
    // The task outlives its monitor in the queue. It must neither keep the monitor alive nor touch
    // it once it is gone, or a text would be written here.
    h.start();  // dropped at once
    h.run_next(0ms);
    EXPECT_TRUE(h.written.empty());
}

TEST(HealthMonitor, RecordsPrintOutcomesThePrinterAndThePagesReports) {
    Harness h;
    // Each event gets its own second, so every time in the record points to one event. No queued
    // task is run: `snapshot` shows changes that have not been written yet.
    const auto monitor = h.start();
    h.now = 1s;
    monitor->ticket_printed(Status::fail("cupsWriteRequestData falhou"));
    h.now = 2s;
    monitor->ticket_printed(ok_status());
    h.now = 3s;
    model::HealthReport issued;
    issued.ticket_issued = true;
    issued.server_ok = true;
    monitor->page_reported(issued);
    h.now = 4s;
    monitor->printer_checked({"Recibo",
                              model::PrinterState::unavailable,
                              {"media-empty"},
                              "A impressora Recibo está sem papel: coloque uma bobina nova."});

    const HealthRecord record = monitor->snapshot();
    // The success a second later leaves the failure in place; both are kept side by side.
    EXPECT_EQ(record.print_last_failure, (Failure{noon() + 1s, "cupsWriteRequestData falhou"}));
    EXPECT_EQ(record.print_last_success, noon() + 2s);
    EXPECT_EQ(record.server_last_success, noon() + 3s);
    // The count comes from the page's `ticket_issued` report; the two print outcomes before it add
    // nothing.
    EXPECT_EQ(record.tickets_since_start, 1u);
    EXPECT_EQ(record.printer,
              (PrinterHealth{"Recibo",
                             "unavailable",
                             {"media-empty"},
                             "A impressora Recibo está sem papel: coloque uma bobina nova.",
                             noon() + 4s}));
}

}  // namespace
}  // namespace turnora::health
