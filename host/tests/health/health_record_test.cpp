/*
 * Feeds page reports and print outcomes, each with a time supplied by the test, into a health
 * record and checks which fields they change. The same record is then written as JSON and read
 * back, both whole and deliberately damaged. No real clock is read: at() and noon() come from the
 * project's own testing namespace, which hides the one of GoogleTest here, so the expected times
 * are exact.
 */
#include <gtest/gtest.h>

#include "health/health_record.h"
#include "support.h"

namespace turnora::health {
namespace {

using namespace testing;

// Sets the screen and nothing else, so a test sees what a screen change alone does to the record.
model::HealthReport screen(const char* name) {
    model::HealthReport report;
    report.screen = name;
    return report;
}

model::HealthReport ticket() {
    model::HealthReport report;
    report.ticket_issued = true;
    return report;
}

// The time moves only when the name changes: "error" arrives at 10 s and again at 20 s, and
// screen_since stays at 10 s. Restarting it with each report would make a stuck screen look new.
TEST(HealthRecord, AScreenIsTimedFromWhenItFirstShows) {
    HealthRecord record;
    apply_report(record, screen("loading"), at(0s));
    apply_report(record, screen("error"), at(10s));
    apply_report(record, screen("error"), at(20s));
    EXPECT_EQ(record.screen, "error");
    EXPECT_EQ(record.screen_since, noon() + 10s) << "the same screen again changes nothing";
}

// A success and a failure are kept side by side. The success at 1 s is replaced by the one at 3 s,
// while the failure at 2 s survives it, so a reader can still compare the two times.
TEST(HealthRecord, ServerOutcomesKeepTheLastOfEachKind) {
    HealthRecord record;
    model::HealthReport ok;
    ok.server_ok = true;
    model::HealthReport failed;
    failed.server_error = "HTTP 503";
    apply_report(record, ok, at(1s));
    apply_report(record, failed, at(2s));
    apply_report(record, ok, at(3s));
    EXPECT_EQ(record.server_last_success, noon() + 3s);
    EXPECT_EQ(record.server_last_failure, (Failure{noon() + 2s, "HTTP 503"}));
}

// The day is the text handed over with the time, not something worked out from the time. Two
// tickets on 2026-05-06 give 2; the first one on 2026-05-07 restarts the daily count at 1, while
// the count since the start goes on to 3.
TEST(HealthRecord, TicketsTodayStartAgainOnANewLocalDay) {
    HealthRecord record;
    apply_report(record, ticket(), at(0s, "2026-05-06"));
    apply_report(record, ticket(), at(1s, "2026-05-06"));
    EXPECT_EQ(tickets_on(record, "2026-05-06"), 2u);
    // No ticket has come in on the new day yet, so the record still holds 2 for the old one.
    // tickets_on has to compare the days instead of returning the stored number.
    EXPECT_EQ(tickets_on(record, "2026-05-07"), 0u) << "a record from yesterday counts none today";
    apply_report(record, ticket(), at(12h, "2026-05-07"));
    EXPECT_EQ(record.tickets_today, 1u);
    EXPECT_EQ(record.tickets_day, "2026-05-07");
    EXPECT_EQ(record.tickets_since_start, 3u);
}

TEST(HealthRecord, PrintOutcomesKeepTheLastOfEachKind) {
    HealthRecord record;
    // The failure comes first, and the success a second later must not erase it.
    apply_print_outcome(record, Status::fail("cupsSendRequest falhou"), noon());
    apply_print_outcome(record, ok_status(), noon() + 1s);
    EXPECT_EQ(record.print_last_success, noon() + 1s);
    EXPECT_EQ(record.print_last_failure, (Failure{noon(), "cupsSendRequest falhou"}));
}

// Compares the exact text, so key names, key order, null for an outcome that never happened and
// milliseconds in times are all fixed here. Other programs may read this layout, so a change to it
// shows up as a failure of this test.
TEST(HealthRecord, IsWrittenInTheDocumentedLayoutAndReadBack) {
    HealthRecord record = serving_record();
    record.alive_at = noon() + 4min;
    record.tickets_late = 2;
    // The extra 250 ms show that fractions survive: the time is written as 12:00:01.250Z and must
    // compare equal after reading.
    record.server_last_failure = Failure{noon() + 1s + 250ms, "sem resposta em 10 s"};
    record.printer =
        PrinterHealth{"EPSON TM-T20", "warning", {"media-low"}, "Pouco papel", noon() + 2min};
    const Json json = to_json(record);
    EXPECT_EQ(json.dump(),
              R"({"version":"1.0.1","pid":4242,"started_at":"2026-05-06T12:00:00.000Z",)"
              R"("alive_at":"2026-05-06T12:04:00.000Z",)"
              R"("screen":{"name":"attract","since":"2026-05-06T12:00:05.000Z"},)"
              R"("server":{"last_success":"2026-05-06T12:00:04.000Z",)"
              R"("last_failure":{"at":"2026-05-06T12:00:01.250Z","text":"sem resposta em 10 s"}},)"
              R"("tickets":{"day":"2026-05-06","today":3,"since_start":3,"late":2},)"
              R"("print":{"last_success":"2026-05-06T12:03:00.000Z","last_failure":null},)"
              R"("printer":{"name":"EPSON TM-T20","state":"warning","reasons":["media-low"],)"
              R"("message":"Pouco papel","checked_at":"2026-05-06T12:02:00.000Z"}})");
    const auto back = health_record_from_json(json);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), record);

    // A default record must be readable too, although its screen is empty and its outcomes are
    // unset.
    const auto fresh = health_record_from_json(to_json(HealthRecord{}));
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(fresh.value().screen, "") << "a page that has not reported has no screen";

    // A record an older kiosk wrote, before the heartbeat and late tickets.
    Json older = json;
    // Works on a copy with two fields removed. A missing heartbeat falls back to the start time
    // and a missing late count to 0, so a record without them is still accepted.
    older.erase("alive_at");
    older["tickets"].erase("late");
    const auto read_older = health_record_from_json(older);
    ASSERT_TRUE(read_older) << read_older.error();
    EXPECT_EQ(read_older.value().alive_at, record.started_at);
    EXPECT_EQ(read_older.value().tickets_late, 0U);
}

// A case damages one place in a good record, and the error must give the dotted path of that
// place. When a whole object is replaced, as with null for server, the path is that of the first
// field looked for inside it. 2026-02-30 has the right form but is no real date, so the form alone
// is not enough.
TEST(HealthRecord, ReadingNamesTheFirstFieldThatIsWrong) {
    const Json good = to_json(serving_record());
    const struct {
        const char* pointer;
        Json value;
        const char* error;
    } cases[] = {
        {"/version", 5, "version: not a text"},
        {"/started_at", "2026-05-06 12:00:00", "started_at: not a UTC time"},
        {"/started_at", "2026-02-30T12:00:00Z", "started_at: not a UTC time"},
        {"/screen/since", "yesterday", "screen.since: not a UTC time"},
        {"/server", nullptr, "server.last_success: missing"},
        {"/server/last_failure", Json{{"at", "2026-05-06T12:00:00Z"}},
         "server.last_failure.text: missing"},
        {"/tickets/today", -1, "tickets.today: not a count"},
        {"/print/last_success", 17, "print.last_success: not a text"},
        {"/printer", Json{{"name", "P"}}, "printer.state: missing"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the damage of one from hiding the error of the next.
        Json broken = good;
        broken[Json::json_pointer(c.pointer)] = c.value;
        const auto read = health_record_from_json(broken);
        ASSERT_FALSE(read) << c.pointer;
        EXPECT_EQ(read.error(), c.error) << c.pointer;
    }
    EXPECT_EQ(health_record_from_json(Json::array()).error(), "not a JSON object");
}

}  // namespace
}  // namespace turnora::health
