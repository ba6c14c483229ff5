/*
 * Checks how facts about a kiosk become a verdict and how the two are then shown. A test builds
 * StatusFacts with running(), alters them, and passes them to judge(); the verdict then goes to
 * exit_status(), or together with the same facts to the text, Prometheus or JSON writer. The facts
 * carry their own current time, so ages and limits come out the same on each run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "health/status_report.h"
#include "support.h"

namespace turnora::health {
namespace {

using namespace testing;

// A kiosk seen running `now_after_noon`; its heartbeat a few seconds old
// unless the record says otherwise.
StatusFacts running(HealthRecord record, std::chrono::milliseconds now_after_noon = 10min) {
    // Builds the facts of a running kiosk, by default at 12:10:00. A record without a heartbeat
    // gets one 3 s old, so tests about other things don't fail for a frozen kiosk.
    StatusFacts facts;
    facts.running = true;
    // at() is called without a day, so the day stays 2026-05-06 however large the offset. A test
    // that goes past midnight has to set the day itself.
    facts.now = at(now_after_noon);
    if (record.alive_at == TimePoint{}) {
        // Worked out once from the time given here. A test that later changes facts.now leaves the
        // heartbeat where it was.
        record.alive_at = facts.now.at - 3s;
    }
    facts.record = std::move(record);
    return facts;
}

// One change to a healthy kiosk and the verdict it must lead to. The change is applied in place,
// after the default heartbeat has been filled in.
struct JudgeCase {
    const char* what;
    std::function<void(StatusFacts&)> change;
    Verdict::Kind kind;
    // The full texts in their order; empty for a healthy kiosk.
    std::vector<std::string> problems;
};

// The unchanged record was last served at 12:00:04 and last printed at 12:03:00, and the time is
// 12:10:00; the cases below are measured against these. The heartbeat cases are 20 s and 25 s old,
// and only the second is a problem, so the limit lies above 20 s and no higher than 25 s.
TEST(Judge, TellsHealthyFromNot) {
    const std::vector<JudgeCase> cases = {
        {"serving", [](StatusFacts&) {}, Verdict::Kind::healthy, {}},
        {"issuing a ticket",
         [](StatusFacts& f) { f.record->screen = "priority"; },
         Verdict::Kind::healthy,
         {}},
        {"not running, whatever the record",
         [](StatusFacts& f) { f.running = false; },
         Verdict::Kind::not_running,
         {"the kiosk is not running"}},
        {"no record yet",
         [](StatusFacts& f) { f.record.reset(); },
         Verdict::Kind::unhealthy,
         {"no health record has been written yet"}},
        {"an unreadable record",
         [](StatusFacts& f) {
             // Without a record, record_error decides which message appears: left empty, as in the
             // case before, it means that nothing has been written yet.
             f.record.reset();
             f.record_error = "health.json is not valid JSON";
         },
         Verdict::Kind::unhealthy,
         {"the health record cannot be read: health.json is not valid JSON"}},
        {"a page still starting",
         [](StatusFacts& f) {
             // An empty screen stands for a page that has not reported. At 59 s after the start
             // this is still accepted, while the next case leaves the time at 10 minutes and gets
             // the 600 s message.
             f.record->screen.clear();
             // Moves the time back to 12:00:59, while the heartbeat stays at 12:09:57. A heartbeat
             // ahead of the current time is therefore not taken for a frozen kiosk.
             f.now = at(59s);
         },
         Verdict::Kind::healthy,
         {}},
        {"a page silent since the start",
         [](StatusFacts& f) { f.record->screen.clear(); },
         Verdict::Kind::unhealthy,
         {"the page has not reported since the kiosk started 600 s ago"}},
        {"a load under way",
         [](StatusFacts& f) {
             f.record->screen = "loading";
             // One second below the limit. The next case uses exactly 60 s and is unhealthy, so
             // the limit itself already counts as too long.
             f.record->screen_since = f.now.at - 59s;
         },
         Verdict::Kind::healthy,
         {}},
        {"a load that never ends",
         [](StatusFacts& f) {
             // What matters is how long this screen has been showing, not how long the kiosk has
             // been running, which is 10 minutes in both loading cases.
             f.record->screen = "loading";
             f.record->screen_since = f.now.at - 60s;
         },
         Verdict::Kind::unhealthy,
         {"loading for 60 s"}},
        {"setup",
         [](StatusFacts& f) { f.record->screen = "setup"; },
         Verdict::Kind::unhealthy,
         {"on the setup screen: the kiosk has no access token"}},
        {"load error",
         [](StatusFacts& f) { f.record->screen = "error"; },
         Verdict::Kind::unhealthy,
         {"on the load-error screen: the unit's data cannot be loaded"}},
        {"printer choice",
         [](StatusFacts& f) { f.record->screen = "printer_choice"; },
         Verdict::Kind::unhealthy,
         {"waiting for a printer to be chosen"}},
        {"a screen it does not know",
         [](StatusFacts& f) { f.record->screen = "maintenance"; },
         Verdict::Kind::unhealthy,
         {"showing the screen \"maintenance\""}},
        {"server failed after its last success",
         [](StatusFacts& f) {
             // Later than the success at 12:00:04, so the failure is the latest word from the
             // server.
             f.record->server_last_failure = Failure{noon() + 5min, "HTTP 503"};
         },
         Verdict::Kind::unhealthy,
         {"the last request to the central server failed (2026-05-06 12:05:00: HTTP 503)"}},
        {"server failed, then answered",
         [](StatusFacts& f) {
             // Three seconds before the last success, so the failure is over and no longer counts.
             f.record->server_last_failure = Failure{noon() + 1s, "HTTP 503"};
         },
         Verdict::Kind::healthy,
         {}},
        {"server never reached",
         [](StatusFacts& f) {
             // The failure has the same time as in the case before, but with no success to
             // outweigh it, it is a problem.
             f.record->server_last_success.reset();
             f.record->server_last_failure = Failure{noon() + 1s, "sem conexão"};
         },
         Verdict::Kind::unhealthy,
         {"the last request to the central server failed (2026-05-06 12:00:01: sem conexão)"}},
        {"last print failed, its text on one line",
         [](StatusFacts& f) {
             // A minute after the last successful print, so it counts. The line break in the text
             // becomes a space, which keeps one problem on one line of output.
             f.record->print_last_failure =
                 Failure{noon() + 4min, "Erro ao enviar para impressora (lp fallback): lp:\nboom"};
         },
         Verdict::Kind::unhealthy,
         {"the last print failed (2026-05-06 12:04:00: Erro ao enviar para impressora (lp "
          "fallback): lp: boom)"}},
        {"printer unavailable, with its reasons",
         [](StatusFacts& f) {
             // The reasons are joined with commas inside brackets and the printer's message
             // follows the colon.
             f.record->printer = PrinterHealth{"Recibo",
                                               "unavailable",
                                               {"offline", "jobs-waiting"},
                                               "Impressora desligada",
                                               noon()};
         },
         Verdict::Kind::unhealthy,
         {"printer Recibo is unavailable (offline, jobs-waiting): Impressora desligada"}},
        {"heartbeat within its limit",
         [](StatusFacts& f) { f.record->alive_at = noon() + 9min + 40s; },
         Verdict::Kind::healthy,
         {}},
        {"frozen: no heartbeat for 25 s",
         [](StatusFacts& f) { f.record->alive_at = noon() + 9min + 35s; },
         Verdict::Kind::unhealthy,
         {"no sign of life for 25 s (heartbeat 2026-05-06 12:09:35): the kiosk or its page is "
          "frozen"}},
        {"printer warns: still healthy",
         [](StatusFacts& f) {
             // Only a warning, so the kiosk stays healthy. Reasons and message are both empty,
             // which must not cause a problem either.
             f.record->printer = PrinterHealth{"Recibo", "warning", {}, "", noon()};
         },
         Verdict::Kind::healthy,
         {}},
        {"several problems at once",
         [](StatusFacts& f) {
             // Judging goes on after the first problem: both are listed, the screen before the
             // server.
             f.record->screen = "error";
             f.record->server_last_success.reset();
             f.record->server_last_failure = Failure{noon(), "HTTP 404"};
         },
         Verdict::Kind::unhealthy,
         {"on the load-error screen: the unit's data cannot be loaded",
          "the last request to the central server failed (2026-05-06 12:00:00: HTTP 404)"}},
    };
    for (const JudgeCase& c : cases) {
        // Built anew for each case, so no change carries over into the next one.
        StatusFacts facts = running(serving_record());
        c.change(facts);
        const Verdict verdict = judge(facts);
        EXPECT_EQ(verdict.kind, c.kind) << c.what;
        EXPECT_EQ(verdict.problems, c.problems) << c.what;
    }
}

// The kind alone decides the status. A stopped kiosk gets a number of its own, so a script can
// tell it from one that runs badly, and 0 is kept for healthy.
TEST(Judge, ExitStatusesAreThoseMonitoringAgentsExpect) {
    EXPECT_EQ(exit_status(Verdict{Verdict::Kind::healthy, {}, {}}), 0);
    EXPECT_EQ(exit_status(Verdict{Verdict::Kind::unhealthy, {"x"}, {}}), 1);
    EXPECT_EQ(exit_status(Verdict{Verdict::Kind::not_running, {"x"}, {}}), 3);
}

// Fixes the whole text, including its column widths, for a running kiosk, and then the parts that
// differ for a stopped one.
TEST(StatusText, ShowsTheVerdictItsReasonsAndTheRecord) {
    StatusFacts facts = running(serving_record());
    // Newer than the last success, so it makes the verdict unhealthy and also appears in the
    // central server line.
    facts.record->server_last_failure = Failure{noon() + 5min, "sem resposta em 10 s"};
    // A printer warning gets a line marked as a warning, not as a problem, and would not make the
    // kiosk unhealthy by itself.
    facts.record->printer =
        PrinterHealth{"Recibo", "warning", {"media-low"}, "Pouco papel", noon() + 6min};
    // Adds the remark about late tickets to the tickets line. The stopped kiosk below has none,
    // and there the remark is left out.
    facts.record->tickets_late = 1;
    EXPECT_EQ(status_text(facts, judge(facts)),
              "Turnora Totem 1.0.1: NOT healthy\n"
              "  problem: the last request to the central server failed (2026-05-06 12:05:00: "
              "sem resposta em 10 s)\n"
              "  warning: printer Recibo is warning (media-low): Pouco papel\n"
              "  running since    2026-05-06 12:00:00 (pid 4242)\n"
              "  screen           attract loop, since 2026-05-06 12:00:05\n"
              "  central server   last success 2026-05-06 12:00:04; last failure 2026-05-06 "
              "12:05:00: sem resposta em 10 s\n"
              "  tickets          3 today, 3 since start, 1 issued after the page had stopped "
              "waiting\n"
              "  printing         last success 2026-05-06 12:03:00; last failure never\n"
              "  printer          Recibo: warning (Pouco papel), checked 2026-05-06 12:06:00\n"
              "  heartbeat        2026-05-06 12:09:57\n");

    // A day later, with a record whose tickets still belong to 2026-05-06.
    StatusFacts stopped = running(serving_record(), 24h);
    // Needed because running() keeps the default day. With the new day the 3 stored tickets no
    // longer count as today's, so the line reads 0 today, 3 since start.
    stopped.now.day = "2026-05-07";
    stopped.running = false;
    const std::string text = status_text(stopped, judge(stopped));
    // Compares only what comes before the record's own lines. The heading says that the kiosk is
    // not running and presents the rest as its last record, so old values are not mistaken for
    // current ones.
    EXPECT_EQ(text.substr(0, text.find("  running since")),
              "Turnora Totem: not running\n  its last record:\n");
    EXPECT_NE(text.find("  tickets          0 today, 3 since start\n"), std::string::npos) << text;
}

// The complete output for a healthy kiosk, with a help and a type line before the samples of a
// metric. Times are seconds since the epoch with three decimals: noon is 1778068800.000. The
// record has no server failure, and its metric is left out altogether instead of being given as 0,
// which would read as a time in 1970.
TEST(StatusPrometheus, FollowsTheTextExpositionFormat) {
    StatusFacts facts = running(serving_record());
    // At 12:00:01.5 the failure is older than the last print, so the kiosk remains healthy, yet
    // its time is still exported as 1778068801.500.
    facts.record->print_last_failure = Failure{noon() + 1s + 500ms, "WritePrinter falhou"};
    // Quotes and a backslash would end or alter a label value, so each must come out with a
    // backslash before it. With no reasons, the state sample has no reason label.
    facts.record->printer = PrinterHealth{"Caixa \"1\"\\A", "ready", {}, "", noon()};
    // 598 s after noon, which gives 1778069398.000 in the heartbeat metric.
    facts.record->alive_at = noon() + 9min + 58s;
    EXPECT_EQ(status_prometheus(facts, judge(facts)),
              "# HELP turnora_totem_up 1 when the kiosk is running.\n"
              "# TYPE turnora_totem_up gauge\n"
              "turnora_totem_up 1\n"
              "# HELP turnora_totem_healthy 1 when turnora-ctl status finds the kiosk healthy.\n"
              "# TYPE turnora_totem_healthy gauge\n"
              "turnora_totem_healthy 1\n"
              "# HELP turnora_totem_info The running kiosk's version.\n"
              "# TYPE turnora_totem_info gauge\n"
              "turnora_totem_info{version=\"1.0.1\"} 1\n"
              "# HELP turnora_totem_start_time_seconds When the kiosk started, in seconds since "
              "the epoch.\n"
              "# TYPE turnora_totem_start_time_seconds gauge\n"
              "turnora_totem_start_time_seconds 1778068800.000\n"
              "# HELP turnora_totem_screen The screen the kiosk shows now.\n"
              "# TYPE turnora_totem_screen gauge\n"
              "turnora_totem_screen{screen=\"attract\"} 1\n"
              "# HELP turnora_totem_tickets_issued_today Tickets issued today (local day).\n"
              "# TYPE turnora_totem_tickets_issued_today gauge\n"
              "turnora_totem_tickets_issued_today 3\n"
              "# HELP turnora_totem_tickets_issued_total Tickets issued since the kiosk started.\n"
              "# TYPE turnora_totem_tickets_issued_total counter\n"
              "turnora_totem_tickets_issued_total 3\n"
              "# HELP turnora_totem_tickets_late_total Tickets the central server issued after "
              "the page had stopped waiting for them.\n"
              "# TYPE turnora_totem_tickets_late_total counter\n"
              "turnora_totem_tickets_late_total 0\n"
              "# HELP turnora_totem_heartbeat_timestamp_seconds When the kiosk's main loop last "
              "turned with its page answering.\n"
              "# TYPE turnora_totem_heartbeat_timestamp_seconds gauge\n"
              "turnora_totem_heartbeat_timestamp_seconds 1778069398.000\n"
              "# HELP turnora_totem_server_last_success_timestamp_seconds When a request to the "
              "central server last succeeded.\n"
              "# TYPE turnora_totem_server_last_success_timestamp_seconds gauge\n"
              "turnora_totem_server_last_success_timestamp_seconds 1778068804.000\n"
              "# HELP turnora_totem_print_last_success_timestamp_seconds When a ticket was last "
              "printed.\n"
              "# TYPE turnora_totem_print_last_success_timestamp_seconds gauge\n"
              "turnora_totem_print_last_success_timestamp_seconds 1778068980.000\n"
              "# HELP turnora_totem_print_last_failure_timestamp_seconds When printing a ticket "
              "last failed.\n"
              "# TYPE turnora_totem_print_last_failure_timestamp_seconds gauge\n"
              "turnora_totem_print_last_failure_timestamp_seconds 1778068801.500\n"
              "# HELP turnora_totem_printer_state The receipt printer's state when last checked, "
              "one sample per reason.\n"
              "# TYPE turnora_totem_printer_state gauge\n"
              "turnora_totem_printer_state{printer=\"Caixa \\\"1\\\"\\\\A\",state=\"ready\"} 1\n"
              "# HELP turnora_totem_printer_checked_timestamp_seconds When the receipt printer was "
              "last checked.\n"
              "# TYPE turnora_totem_printer_checked_timestamp_seconds gauge\n"
              "turnora_totem_printer_checked_timestamp_seconds 1778068800.000\n");

    // Two reasons give two samples that differ only in their reason label, so a query can select a
    // single reason.
    facts.record->printer =
        PrinterHealth{"Recibo", "unavailable", {"offline", "jobs-waiting"}, "", noon()};
    const std::string unavailable = status_prometheus(facts, judge(facts));
    EXPECT_NE(
        unavailable.find("turnora_totem_printer_state{printer=\"Recibo\",state=\"unavailable\","
                         "reason=\"offline\"} 1\n"
                         "turnora_totem_printer_state{printer=\"Recibo\",state=\"unavailable\","
                         "reason=\"jobs-waiting\"} 1\n"),
        std::string::npos)
        << unavailable;

    StatusFacts stopped = running(serving_record());
    // The record is still there, but nothing from it may be exported. A stopped kiosk gives only
    // the two zeros, so its old counts and times don't go on as if they were current.
    stopped.running = false;
    EXPECT_EQ(status_prometheus(stopped, judge(stopped)),
              "# HELP turnora_totem_up 1 when the kiosk is running.\n"
              "# TYPE turnora_totem_up gauge\n"
              "turnora_totem_up 0\n"
              "# HELP turnora_totem_healthy 1 when turnora-ctl status finds the kiosk healthy.\n"
              "# TYPE turnora_totem_healthy gauge\n"
              "turnora_totem_healthy 0\n");
}

// Reads the output back instead of comparing text, so spacing and key order are left open here.
TEST(StatusJson, CarriesTheVerdictAndTheRecord) {
    StatusFacts facts = running(serving_record());
    facts.record->screen = "error";
    const Json json = Json::parse(status_json(facts, judge(facts)));
    EXPECT_EQ(json["running"], true);
    EXPECT_EQ(json["healthy"], false);
    // The same wording as in the text form, since both take it from the verdict.
    EXPECT_EQ(json["problems"],
              Json::array({"on the load-error screen: the unit's data cannot be loaded"}));
    // Given at the top level beside the record, so a reader need not compare the record's day with
    // today's.
    EXPECT_EQ(json["tickets_today"], 3);
    // The record must be embedded exactly as to_json writes it, so one reader can handle the file
    // and this output.
    EXPECT_EQ(json["record"], to_json(*facts.record));
}

}  // namespace
}  // namespace turnora::health
