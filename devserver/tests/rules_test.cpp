// The server's rules without sockets: labels and times, routes, CORS, faults,
// PIN lock-out, seed checking, options and the tracking page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli_options.h"
#include "cors.h"
#include "demo_seed.h"
#include "fault_plan.h"
#include "labels.h"
#include "pin_attempts.h"
#include "routes.h"
#include "seed.h"
#include "tracking_page.h"

namespace turnora::devserver {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using TimePoint = std::chrono::system_clock::time_point;

// Checks the dev server's parsing, formatting and policy functions by direct calls with fixed
// inputs, so no clock or network is involved. The tests share no state: each builds its own
// objects, and many walk a table of cases, streaming the input into the failure message to tell
// which row broke. Where a result must exist before it is read, an ASSERT stops the test first,
// while EXPECT lets the remaining checks run. The helper here pairs a Unix time with a fixed UTC
// offset, so the time tests do not depend on the machine's zone.
LocalTime at_unix(long long unix_seconds, seconds offset) {
    return LocalTime{TimePoint(seconds(unix_seconds)), offset};
}

// A priority ticket gets a P before its service prefix, and the number is zero-padded to three
// digits without being cut: 3 with prefix A becomes PA003, while 1204 with prefix O keeps its four
// digits as O1204.
TEST(Labels, PrefixPriorityMarkerAndAtLeastThreeDigits) {
    struct Case {
        char prefix;
        bool priority;
        std::uint64_t number;
        const char* label;
    };
    const std::vector<Case> cases = {
        {'A', false, 12, "A012"},  {'A', true, 3, "PA003"},     {'E', false, 1, "E001"},
        {'S', true, 999, "PS999"}, {'O', false, 1204, "O1204"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ticket_label(c.prefix, c.priority, c.number), c.label) << c.label;
    }
}

// The same instant is rendered three ways, and all three must apply the offset before splitting
// into date and time. Otherwise 2026-12-18T02:00Z at -3 hours would be filed under the 18th
// instead of the 17th. A zero offset is written +00:00, not Z.
TEST(Labels, TimesFollowTheServersOffsetAcrossDayBoundaries) {
    struct Case {
        long long unix_seconds;
        // Held in seconds so that half-hour zones fit. A negative one must negate the whole sum:
        // -(9 h + 30 min) is -09:30, whereas -9 h + 30 min would be -08:30.
        seconds offset;
        const char* rfc3339;
        const char* day;
        const char* display;
    };
    const std::vector<Case> cases = {
        // 2026-12-17T12:05:11Z
        {1797509111, -hours(3), "2026-12-17T09:05:11-03:00", "2026-12-17", "17/12/2026 às 09:05"},
        {1797509111, seconds(0), "2026-12-17T12:05:11+00:00", "2026-12-17", "17/12/2026 às 12:05"},
        {1797509111, hours(5) + minutes(30), "2026-12-17T17:35:11+05:30", "2026-12-17",
         "17/12/2026 às 17:35"},
        // 2026-12-18T02:00:00Z is still the 17th in São Paulo...
        {1797559200, -hours(3), "2026-12-17T23:00:00-03:00", "2026-12-17", "17/12/2026 às 23:00"},
        // ...and already the 18th an hour later.
        {1797562800, -hours(3), "2026-12-18T00:00:00-03:00", "2026-12-18", "18/12/2026 às 00:00"},
        {1797562800, -(hours(9) + minutes(30)), "2026-12-17T17:30:00-09:30", "2026-12-17",
         "17/12/2026 às 17:30"},
    };
    for (const Case& c : cases) {
        const LocalTime time = at_unix(c.unix_seconds, c.offset);
        EXPECT_EQ(rfc3339(time), c.rfc3339);
        EXPECT_EQ(local_day(time), c.day) << c.rfc3339;
        EXPECT_EQ(display_time(time), c.display) << c.rfc3339;
    }
}

// The path is split before it is decoded. An encoded slash or question mark therefore stays inside
// the segment, so kiosk%2F1%3Fa%3Db yields kiosk/1?a=b, while a raw slash adds a segment and
// matches no route. A raw query string is dropped first.
TEST(Routes, FindTheResourceAndDecodeItsOneSegment) {
    struct Case {
        const char* target;
        Resource resource;
        const char* segment;
    };
    const std::vector<Case> cases = {
        {"/api/totem/demo-centro", Resource::totem, "demo-centro"},
        {"/api/totem/demo-centro?x=1", Resource::totem, "demo-centro"},
        {"/api/totem/kiosk%2F1%3Fa%3Db", Resource::totem, "kiosk/1?a=b"},
        {"/api/totem/caf%C3%A9%20", Resource::totem, "café "},
        {"/api/totem/kiosk/1", Resource::unknown, ""},
        {"/api/totem/", Resource::unknown, ""},
        {"/api/devices/a%2Fb/pin/verify", Resource::pin_verify, "a/b"},
        {"/api/devices/a/b/pin/verify", Resource::unknown, ""},
        {"/api/tickets", Resource::tickets, ""},
        {"/api/tickets/", Resource::unknown, ""},
        {"/api/dev/call-next", Resource::call_next, ""},
        {"/api/dev/services", Resource::dev_services, ""},
        {"/t/0123abcd", Resource::tracking_page, "0123abcd"},
        {"/__faults", Resource::faults, ""},
        {"/", Resource::unknown, ""},
        {"", Resource::unknown, ""},
    };
    for (const Case& c : cases) {
        const auto route = route_for(c.target);
        // An unmatched path is still a successful result, carrying Resource::unknown and an empty
        // segment. A false result is kept for paths that cannot be decoded, so callers have two
        // separate outcomes to handle.
        ASSERT_TRUE(route) << c.target;
        EXPECT_EQ(route.value().resource, c.resource) << c.target;
        EXPECT_EQ(route.value().segment, c.segment) << c.target;
    }
}

// Refused are an escape cut short after one digit or none, an escape with non-hex digits, and %00,
// which would put a zero byte into the segment.
TEST(Routes, BrokenPercentEncodingIsRefused) {
    for (const char* target : {"/api/totem/a%2", "/api/totem/a%", "/api/totem/%zz", "/t/%00"}) {
        EXPECT_FALSE(route_for(target)) << target;
    }
    // The prefix has to end at a path boundary, so /apix does not count as an API path, and a
    // query string does not disturb the match.
    EXPECT_TRUE(is_api_path("/api/tickets?x"));
    EXPECT_FALSE(is_api_path("/apix"));
    EXPECT_FALSE(is_api_path("/t/abc"));
}

// Tokens and ticket codes are replaced by placeholders and queries are dropped, since either could
// carry a secret into the log. A path that fails to match below a token-bearing prefix is cut at
// that prefix, because its tail may still hold a token. One that fails to decode is not echoed at
// all.
TEST(Routes, LoggedTargetsCarryNoTokens) {
    struct Case {
        const char* target;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"/api/totem/demo-centro", "/api/totem/{token}"},
        {"/api/devices/demo%2Fcentro/pin/verify?a=b", "/api/devices/{token}/pin/verify"},
        {"/t/0123abcd", "/t/{code}"},
        {"/api/tickets?token=x", "/api/tickets"},
        {"/api/totem/a/b", "/api/totem/... (unknown path)"},
        {"/api/devices/a/b/pin/verify", "/api/devices/... (unknown path)"},
        {"/api/ticket", "/api/ticket"},
        {"/api/totem/a%2", "(badly encoded path)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loggable_target(c.target), c.logged) << c.target;
    }
}

TEST(Cors, AllowsListedOriginsAndLoopbackPortsOnlyWhenAsked) {
    const CorsPolicy listed{{"turnora://totem.localhost", "http://localhost:1420"}, false};
    const CorsPolicy loopback{{"turnora://totem.localhost"}, true};
    struct Case {
        const char* origin;
        bool listed_allows;
        bool loopback_allows;
    };
    const std::vector<Case> cases = {
        {"turnora://totem.localhost", true, true},
        {"http://localhost:1420", true, true},
        {"http://localhost:5173", false, true},
        {"http://127.0.0.1:41234", false, true},
        {"http://[::1]:8080", false, true},
        {"http://localhost", false, true},
        {"http://127.0.0.1:99999", false, false},
        {"http://127.0.0.1:01420", false, false},
        {"http://localhost:1420.evil.example", false, false},
        {"http://localhost.evil.example", false, false},
        {"https://localhost:1420", false, false},
        {"http://example.com", false, false},
        {"null", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(origin_allowed(listed, c.origin), c.listed_allows) << c.origin;
        EXPECT_EQ(origin_allowed(loopback, c.origin), c.loopback_allows) << c.origin;
    }
}

// The last argument marks a preflight, which adds methods, headers and max age. An ordinary
// response gets the allow-origin header alone, echoing the origin rather than a wildcard. A
// refused origin gets no headers at all, even on a preflight.
TEST(Cors, PreflightNamesMethodsHeadersAndMaxAge) {
    const CorsPolicy policy{{"http://localhost:1420"}, false};
    const HeaderList expected = {
        {"Access-Control-Allow-Origin", "http://localhost:1420"},
        {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
        {"Access-Control-Allow-Headers", "Content-Type, Authorization"},
        {"Access-Control-Max-Age", "600"},
    };
    EXPECT_EQ(cors_headers(policy, "http://localhost:1420", true), expected);
    EXPECT_EQ(cors_headers(policy, "http://localhost:1420", false),
              (HeaderList{{"Access-Control-Allow-Origin", "http://localhost:1420"}}));
    EXPECT_TRUE(cors_headers(policy, "http://localhost:1421", true).empty());
}

// Effects and count are optional in the JSON, and an absent one stays empty instead of turning
// into zero. That matters for times, where empty means the rule never runs out, and for status,
// where empty leaves the normal answer in place.
TEST(FaultRules, ReadWhatTheyAskFor) {
    const auto rule = parse_fault_rule(
        R"({"route": "POST /api/tickets", "delay_ms": 250, "status": 503, "times": 2})");
    ASSERT_TRUE(rule) << rule.error();
    EXPECT_EQ(rule.value().route, "POST /api/tickets");
    EXPECT_EQ(rule.value().fault.delay, std::chrono::milliseconds(250));
    EXPECT_EQ(rule.value().fault.status, 503);
    EXPECT_EQ(rule.value().times, 2u);

    const auto drop = parse_fault_rule(R"({"route": "GET /api/totem", "drop": true})");
    ASSERT_TRUE(drop);
    EXPECT_TRUE(drop.value().fault.drop);
    EXPECT_FALSE(drop.value().times);

    const auto hold = parse_fault_rule(R"({"route": "GET /api/totem", "hold": true})");
    ASSERT_TRUE(hold) << hold.error();
    EXPECT_TRUE(hold.value().fault.hold);
    EXPECT_FALSE(hold.value().fault.status) << "released, it answers normally";
}

// A rule must name a known method and path pair, so GET /api/tickets fails although POST
// /api/tickets is accepted. It must also ask for some effect: a bare route or a hold of false does
// nothing and is refused. Types are strict, with no conversion from "500" to 500 or from 1 to
// true, and drop cannot be combined with a status.
TEST(FaultRules, RefuseWhatMakesNoSense) {
    for (const char* body : {
             "not json",
             "[]",
             R"({"status": 500})",
             R"({"route": "GET /api/tickets", "status": 500})",
             R"({"route": "GET /api/totem"})",
             R"({"route": "GET /api/totem", "status": 199})",
             R"({"route": "GET /api/totem", "status": "500"})",
             R"({"route": "GET /api/totem", "delay_ms": -1})",
             R"({"route": "GET /api/totem", "delay_ms": 1.5})",
             R"({"route": "GET /api/totem", "status": 500, "times": 0})",
             R"({"route": "GET /api/totem", "drop": true, "status": 500})",
             R"({"route": "GET /api/totem", "drop": "yes"})",
             R"({"route": "GET /api/totem", "hold": 1})",
             R"({"route": "GET /api/totem", "hold": false})",
         }) {
        EXPECT_FALSE(parse_fault_rule(body)) << body;
    }
}

// The whole 127.x.x.x block counts, as does an IPv4 loopback address written in its IPv6-mapped
// form, which is how a dual-stack socket reports IPv4 peers. The unspecified address :: and an
// empty string are refused.
TEST(FaultRules, AreTakenFromLoopbackPeersOnly) {
    for (const char* peer : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(is_loopback_peer(peer)) << peer;
    }
    for (const char* peer : {"10.0.0.5", "::ffff:10.0.0.5", "128.0.0.1", "fe80::1", "", "::"}) {
        EXPECT_FALSE(is_loopback_peer(peer)) << peer;
    }
}

// Each take uses up one of the rule's times and returns its fault, so a count of 2 gives two
// faults and then nothing. Asking for a different route neither matches nor uses up a count.
TEST(FaultPlan, CountsTimesAndLetsANewRuleReplaceTheOld) {
    FaultPlan plan;
    plan.add(FaultRule{"GET /api/totem", Fault{{}, 500, false, false}, 2});
    EXPECT_FALSE(plan.take("POST /api/tickets"));
    EXPECT_EQ(plan.take("GET /api/totem")->status, 500);
    EXPECT_EQ(plan.take("GET /api/totem")->status, 500);
    EXPECT_FALSE(plan.take("GET /api/totem"));

    // With no count, a rule applies until it is replaced or cleared. The second add for the same
    // route must displace the first instead of queueing behind it, or the loop below would see
    // 500.
    plan.add(FaultRule{"GET /api/totem", Fault{{}, 500, false, false}, std::nullopt});
    plan.add(FaultRule{"GET /api/totem", Fault{{}, 404, false, false}, std::nullopt});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plan.take("GET /api/totem")->status, 404);
    }
    plan.clear();
    EXPECT_FALSE(plan.take("GET /api/totem"));
}

// Times are passed in by the caller, so the window can be tested without sleeping. Wrong tries are
// kept per device and drop out once they are 60 seconds old: the tries at 0, 10, 20, 30 and 50
// lock the device from +50, and it opens again exactly at +60.
TEST(PinAttempts, FiveWrongTriesWithinAMinuteLockUntilTheOldestLeaves) {
    PinAttempts attempts;
    const TimePoint start{seconds(1'800'000'000)};
    for (int i = 0; i < 4; ++i) {
        attempts.record_wrong(7, start + seconds(i * 10));
    }
    EXPECT_FALSE(attempts.locked_out(7, start + seconds(45)));
    attempts.record_wrong(7, start + seconds(50));
    EXPECT_TRUE(attempts.locked_out(7, start + seconds(50)));
    EXPECT_FALSE(attempts.locked_out(8, start + seconds(50))) << "other devices are not locked";
    EXPECT_TRUE(attempts.locked_out(7, start + seconds(59)));
    // The first wrong try leaves the window at +60 s: four remain.
    EXPECT_FALSE(attempts.locked_out(7, start + seconds(60)));
    // Leaving the lock does not reset the count. The tries at 10, 20, 30 and 50 are still inside
    // the window, so a single new one at 61 makes five again.
    attempts.record_wrong(7, start + seconds(61));
    EXPECT_TRUE(attempts.locked_out(7, start + seconds(61)));
}

// Four wrong tries, a right one and another wrong one leave a count of one. Without the reset the
// last try would be the fifth and lock the device.
TEST(PinAttempts, ARightPinForgetsEarlierWrongTries) {
    PinAttempts attempts;
    const TimePoint start{seconds(1'800'000'000)};
    for (int i = 0; i < 4; ++i) {
        attempts.record_wrong(1, start);
    }
    attempts.record_right(1);
    attempts.record_wrong(1, start);
    EXPECT_FALSE(attempts.locked_out(1, start));
}

// The sizes are asserted before indexing, since reading past the end of a list would be undefined
// behaviour rather than a plain test failure. The first unit has a PIN and the second has none, so
// both kinds are available in the demo data.
TEST(Seed, TheDemoSeedHasBothUnitsWithAccentedServices) {
    const auto seed = parse_seed(demo_seed_json());
    ASSERT_TRUE(seed) << seed.error();
    ASSERT_EQ(seed.value().workspaces.size(), 1u);
    const auto& units = seed.value().workspaces[0].units;
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].token, "demo-centro");
    EXPECT_EQ(units[0].pin, "2468");
    EXPECT_EQ(units[1].token, "demo-norte");
    EXPECT_FALSE(units[1].pin);
    ASSERT_EQ(units[0].services.size(), 4u);
    EXPECT_EQ(units[0].services[1].name, "Emiss\xC3\xA3o de Documentos");
    EXPECT_EQ(units[0].services[1].prefix, 'E');
    // The literal is split because a hex escape takes in every hex digit that follows. The e of
    // "es" would otherwise be read as part of \xB5.
    EXPECT_EQ(units[0].services[1].description,
              "RG, CPF e certid\xC3\xB5"
              "es");
    ASSERT_EQ(units[0].priorities.size(), 2u);
    EXPECT_TRUE(units[0].priorities[0].is_priority);
    EXPECT_FALSE(units[0].priorities[1].is_priority);
}

// Each message starts with the path to the offending field, using zero-based indexes. A repeated
// token is reported at the later unit, hence units[1] in the last case.
TEST(Seed, ErrorsNameTheirPlace) {
    // Ends inside an open unit object, so a case can add or spoil fields after the token. The tail
    // }]}]} then closes the unit, the units list, the workspace, the workspaces list and the root.
    const std::string unit_head =
        R"({"workspaces": [{"name": "W", "units": [{"name": "U", "token": "t", )";
    const std::string lists =
        R"("services": [{"name": "S", "prefix": "A"}], "priorities": [{"name": "P"}])";
    struct Case {
        // Owns its text because the cases are joined from pieces at run time; a pointer into such
        // a temporary would dangle.
        std::string json;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"{", "the seed is not valid JSON"},
        {R"({"workspaces": []})", "seed.workspaces: must be a non-empty list"},
        {unit_head + R"("pin": "12", )" + lists + "}]}]}",
         "workspaces[0].units[0].pin: must be 4 to 6 digits"},
        {unit_head +
             R"("services": [{"name": "S", "prefix": "ab"}], "priorities": [{"name": "P"}]}]}]})",
         "workspaces[0].units[0].services[0].prefix: must be one letter A-Z"},
        {unit_head +
             R"("services": [{"name": "", "prefix": "A"}], "priorities": [{"name": "P"}]}]}]})",
         "workspaces[0].units[0].services[0].name: must not be empty"},
        {unit_head + R"("services": [{"name": "S", "prefix": "A"}], "priorities": []}]}]})",
         "workspaces[0].units[0].priorities: must be a non-empty list"},
        {unit_head + lists + R"(}, {"name": "V", "token": "t", )" + lists + "}]}]}",
         "workspaces[0].units[1].token: used by another unit"},
    };
    for (const Case& c : cases) {
        const auto seed = parse_seed(c.json);
        ASSERT_FALSE(seed) << c.json;
        EXPECT_EQ(seed.error(), c.error);
    }
    // The same pieces without a spoiled field must parse. This shows that the failures above come
    // from the one change in each case and not from the shared scaffolding.
    EXPECT_TRUE(parse_seed(unit_head + lists + "}]}]}"));
}

// Given --allow-origin values are appended to the three defaults rather than replacing them, so
// two flags make five and the last one given is at the back. Port 0 is a valid value, and the
// trailing slash of the public URL is removed.
TEST(CliOptions, DefaultsAndFlags) {
    const auto defaults = parse_cli({});
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults.value().bind, "127.0.0.1");
    EXPECT_EQ(defaults.value().port, 8787);
    EXPECT_FALSE(defaults.value().db_path);
    EXPECT_FALSE(defaults.value().faults);
    EXPECT_EQ(defaults.value().allowed_origins,
              (std::vector<std::string>{"turnora://totem.localhost", "http://localhost:1420",
                                        "http://127.0.0.1:1420"}));

    const std::vector<std::string_view> args = {"--port",
                                                "0",
                                                "--db",
                                                "q.db",
                                                "--allow-origin",
                                                "http://127.0.0.1:4000",
                                                "--allow-origin",
                                                "http://localhost:4000",
                                                "--faults",
                                                "--public-url",
                                                "https://filas.example/",
                                                "--allow-loopback-origins"};
    const auto options = parse_cli(args);
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options.value().port, 0);
    EXPECT_EQ(options.value().db_path, "q.db");
    EXPECT_EQ(options.value().allowed_origins.size(), 5u);
    EXPECT_EQ(options.value().allowed_origins.back(), "http://localhost:4000");
    EXPECT_TRUE(options.value().faults);
    EXPECT_TRUE(options.value().allow_loopback_origins);
    EXPECT_EQ(options.value().public_url, "https://filas.example");
}

// The port must be a number from start to end, so 80x is refused instead of being read as 80, and
// 65536 is one past the limit. A flag at the end of the list without its value gets an error of
// its own.
TEST(CliOptions, BadArgumentsAreNamed) {
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"--port", "65536"}, "--port must be a number from 0 to 65535"},
        {{"--port", "80x"}, "--port must be a number from 0 to 65535"},
        {{"--db"}, "--db needs a value"},
        {{"--verbose"}, "unknown option --verbose"},
    };
    for (const Case& c : cases) {
        const auto options = parse_cli(c.args);
        ASSERT_FALSE(options) << c.error;
        EXPECT_EQ(options.error(), c.error);
    }
}

// Names come from the seed or the user, so the characters <, >, & and quotes must appear as
// entities, while accented UTF-8 bytes pass through unchanged. The page must also be
// self-contained, which is checked by the absence of src= and of any URL scheme separator.
TEST(TrackingPage, ShowsTheTicketEscapedAndHowManyAreAhead) {
    TrackingView view;
    view.label = "PA003";
    view.service_name = "Emiss\xC3\xA3o <de> Documentos";
    view.priority_name = "Priorit\xC3\xA1rio";
    view.unit_name = "Unidade \"Centro\" & Cia";
    view.workspace_name = "Prefeitura de Exemplo";
    view.issued_at = "17/12/2026 \xC3\xA0s 09:05";
    view.ahead = 2;
    const std::string html = tracking_page_html(view);
    EXPECT_NE(html.find("<html lang=\"pt-BR\">"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"label\">PA003</p>"), std::string::npos);
    EXPECT_NE(html.find("Emiss\xC3\xA3o &lt;de&gt; Documentos"), std::string::npos);
    EXPECT_NE(html.find("Unidade &quot;Centro&quot; &amp; Cia"), std::string::npos);
    EXPECT_NE(html.find("H\xC3\xA1 2 senhas na sua frente."), std::string::npos);
    EXPECT_EQ(html.find("<de>"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos) << "no outside resources";
    EXPECT_EQ(html.find("://"), std::string::npos) << "no outside resources";

    struct Case {
        std::uint64_t ahead;
        bool called;
        const char* status;
    };
    // Only the status fields change between rounds. Zero ahead has its own sentence, one takes the
    // singular senha, and a called ticket says so even with 3 still counted ahead, so called must
    // be tested before the count.
    for (const Case& c : std::vector<Case>{{0, false, "Voc\xC3\xAA \xC3\xA9 o pr\xC3\xB3ximo."},
                                           {1, false, "H\xC3\xA1 1 senha na sua frente."},
                                           {3, true, "Sua senha j\xC3\xA1 foi chamada."}}) {
        view.ahead = c.ahead;
        view.called = c.called;
        EXPECT_NE(tracking_page_html(view).find(c.status), std::string::npos) << c.status;
    }
}

}  // namespace
}  // namespace turnora::devserver
