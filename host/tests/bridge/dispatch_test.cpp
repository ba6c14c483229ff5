#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"

namespace turnora::bridge {
namespace {

// Handlers that succeed and remember what they were given.
struct RecordingHandlers {
    std::vector<std::string> calls;
    std::optional<PrintTicketPayload> payload;
    std::optional<std::string> saved_token;
    std::optional<std::string> spoken;
    std::optional<std::string> spoken_in;
    std::optional<HealthReport> report;

    CommandHandlers handlers() {
        CommandHandlers h;
        h.get_printers = [this] {
            calls.emplace_back("get_printers");
            return Result<std::vector<PrinterInfo>>::ok(
                {{"Caixa 1", false}, {"EPSON TM-T20", true}});
        };
        h.print_ticket = [this](const PrintTicketPayload& p) {
            calls.emplace_back("print_ticket");
            payload = p;
            return ok_status();
        };
        h.get_printer_status = [this](const std::optional<std::string>& printer) {
            calls.emplace_back("get_printer_status");
            if (printer == "Sem papel") {
                return Result<PrinterStatus>::ok(
                    {*printer, PrinterState::unavailable, {"media-empty"}, "sem papel"});
            }
            return Result<PrinterStatus>::ok(
                {printer.value_or("(padrão)"), PrinterState::ready, {}, "pronta"});
        };
        h.get_totem_token = [this] {
            calls.emplace_back("get_totem_token");
            return Result<std::optional<std::string>>::ok("tok-1");
        };
        h.save_totem_token = [this](const std::string& token) {
            calls.emplace_back("save_totem_token");
            saved_token = token;
            return ok_status();
        };
        h.remove_totem_token = [this] {
            calls.emplace_back("remove_totem_token");
            return ok_status();
        };
        h.speak = [this](const std::string& text, const std::optional<std::string>& language) {
            calls.emplace_back("speak");
            spoken = text;
            spoken_in = language;
            return ok_status();
        };
        h.report_health = [this](const HealthReport& r) {
            calls.emplace_back("report_health");
            report = r;
            return ok_status();
        };
        return h;
    }
};

// The outcome as one comparable text: "ok <json>" or "error <text>".
std::string outcome(const Result<Json>& result) {
    return result ? "ok " + to_json_text(result.value()) : "error " + result.error();
}

constexpr const char* kFullPayload = R"({"printer_name": "EPSON TM-T20", "ticket_id": 41,
    "ticket_number": 7, "ticket_label": "P007", "service_name": "Caixa", "service_color": "#1E88E5",
    "priority_name": "Preferencial", "unit_name": "Unidade Centro", "workspace_name": "Recepção",
    "created_at": "2024-05-01T14:05:09Z", "tracking_url": "https://fila.example/t/41"})";

// A payload with every required field, then `extra` members appended.
std::string payload_with(const std::string& extra) {
    std::string p = R"({"ticket_id": 1, "ticket_number": 2, "ticket_label": "A001",
        "service_name": "S", "priority_name": "Comum", "unit_name": "U", "workspace_name": "W",
        "created_at": "2024-05-01T14:05:09Z")";
    return p + (extra.empty() ? "" : ", " + extra) + "}";
}

std::string print_args(const std::string& payload) {
    return R"({"payload": )" + payload + "}";
}

struct Case {
    const char* what;
    std::string command;
    std::string args;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

constexpr const char* kBadPayload = "error invalid args `payload` for command `print_ticket`: ";

class Dispatch : public testing::TestWithParam<Case> {};

TEST_P(Dispatch, AnswersAsThePageExpects) {
    const Case& c = GetParam();
    RecordingHandlers recorder;
    const auto result = dispatch(c.command, Json::parse(c.args), recorder.handlers());
    EXPECT_EQ(outcome(result), c.expected);
    if (c.expected.starts_with("error invalid args") || c.expected.starts_with("error Command")) {
        EXPECT_TRUE(recorder.calls.empty()) << "a handler ran although decoding failed";
    }
}

const std::string kOkPrint = "ok null";
constexpr const char* kBadReport = "error invalid args `";
const std::string kLongText(301, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    testing::Values(
        // command names
        Case{"unknown", "open_drawer", "{}", "error Command open_drawer not found"},
        Case{"mis-cased", "Print_Ticket", "{}", "error Command Print_Ticket not found"},
        Case{"trailing space", "get_printers ", "{}", "error Command get_printers  not found"},
        Case{"empty name", "", "{}", "error Command  not found"},
        // outcomes of each command
        Case{
            "printers, name first", "get_printers", "{}",
            R"(ok [{"name":"Caixa 1","is_default":false},{"name":"EPSON TM-T20","is_default":true}])"},
        Case{"status of the default destination", "get_printer_status", "{}",
             R"j(ok {"name":"(padrão)","state":"ready","reasons":[],"message":"pronta"})j"},
        Case{"status with a null name", "get_printer_status", R"({"printer_name": null})",
             R"j(ok {"name":"(padrão)","state":"ready","reasons":[],"message":"pronta"})j"},
        Case{"status of a named printer", "get_printer_status",
             R"({"printer_name": "Sem papel", "x": 1})",
             R"(ok {"name":"Sem papel","state":"unavailable","reasons":["media-empty"],)"
             R"("message":"sem papel"})"},
        Case{"status name not a string", "get_printer_status", R"({"printer_name": 3})",
             "error invalid args `printer_name` for command `get_printer_status`: invalid type: "
             "integer `3`, expected a string"},
        Case{
            "printers ignore keys", "get_printers", R"({"payload": 5, "x": null})",
            R"(ok [{"name":"Caixa 1","is_default":false},{"name":"EPSON TM-T20","is_default":true}])"},
        Case{"token read", "get_totem_token", "{}", R"(ok "tok-1")"},
        Case{"token saved", "save_totem_token", R"({"token": "abc"})", "ok null"},
        Case{"token removed", "remove_totem_token", R"({"token": 1})", "ok null"},
        Case{"speech", "speak", R"({"text": "Sua senha é P, E, zero, zero, um"})", "ok null"},
        Case{"speech stopped", "speak", R"({"text": ""})", "ok null"},
        Case{"speech in a language", "speak", R"({"text": "Su turno es", "language": "es"})",
             "ok null"},
        Case{"speech in a language that is not text", "speak",
             R"({"text": "Su turno es", "language": 5})",
             "error invalid args `language` for command `speak`: invalid type: integer `5`, "
             "expected a string"},
        Case{"speech of 1000 characters", "speak",
             R"({"text": ")" + std::string(998, 'a') + "\u00e9\u00e9\"}", "ok null"},
        Case{"speech of 1001 characters", "speak",
             R"({"text": ")" + std::string(999, 'a') + "\u00e9\u00e9\"}",
             "error invalid args `text` for command `speak`: a text of 1001 characters, "
             "expected at most 1000"},
        Case{"speech without text", "speak", R"({"texto": "oi"})",
             "error invalid args `text` for command `speak`: command speak missing required key "
             "text"},
        Case{"speech of a number", "speak", R"({"text": 5})",
             "error invalid args `text` for command `speak`: invalid type: integer `5`, expected "
             "a string"},
        // missing keys
        Case{"no payload", "print_ticket", R"({"Payload": {}})",
             "error invalid args `payload` for command `print_ticket`: command print_ticket "
             "missing required key payload"},
        Case{"no token", "save_totem_token", "{}",
             "error invalid args `token` for command `save_totem_token`: command "
             "save_totem_token missing required key token"},
        Case{"arguments not an object", "save_totem_token", R"(["abc"])",
             "error invalid args `token` for command `save_totem_token`: command "
             "save_totem_token missing required key token"},
        // the text rule and every rendering
        Case{"token null", "save_totem_token", R"({"token": null})",
             "error invalid args `token` for command `save_totem_token`: invalid type: null, "
             "expected a string"},
        Case{"token boolean", "save_totem_token", R"({"token": true})",
             "error invalid args `token` for command `save_totem_token`: invalid type: boolean "
             "`true`, expected a string"},
        Case{"token integer", "save_totem_token", R"({"token": 5})",
             "error invalid args `token` for command `save_totem_token`: invalid type: integer "
             "`5`, expected a string"},
        Case{"token negative", "save_totem_token", R"({"token": -5})",
             "error invalid args `token` for command `save_totem_token`: invalid type: integer "
             "`-5`, expected a string"},
        Case{"token float", "save_totem_token", R"({"token": 1.5})",
             "error invalid args `token` for command `save_totem_token`: invalid type: floating "
             "point `1.5`, expected a string"},
        Case{"token array", "save_totem_token", R"({"token": ["a"]})",
             "error invalid args `token` for command `save_totem_token`: invalid type: sequence, "
             "expected a string"},
        Case{"token object", "save_totem_token", R"({"token": {"a": 1}})",
             "error invalid args `token` for command `save_totem_token`: invalid type: map, "
             "expected a string"},
        Case{"label null", "print_ticket", print_args(payload_with(R"("ticket_label": null)")),
             std::string(kBadPayload) + "invalid type: null, expected a string"},
        Case{"label as number", "print_ticket", print_args(payload_with(R"("unit_name": 3)")),
             std::string(kBadPayload) + "invalid type: integer `3`, expected a string"},
        Case{"printer as boolean", "print_ticket",
             print_args(payload_with(R"("printer_name": false)")),
             std::string(kBadPayload) + "invalid type: boolean `false`, expected a string"},
        // the u64 rule
        Case{"id as string", "print_ticket", print_args(payload_with(R"("ticket_id": "7")")),
             std::string(kBadPayload) + R"(invalid type: string "7", expected u64)"},
        Case{"id with quote in string", "print_ticket",
             print_args(payload_with(R"("ticket_id": "a\"b\\c\n")")),
             std::string(kBadPayload) + R"(invalid type: string "a\"b\\c\n", expected u64)"},
        Case{"id negative", "print_ticket", print_args(payload_with(R"("ticket_id": -1)")),
             std::string(kBadPayload) + "invalid value: integer `-1`, expected u64"},
        Case{"id with fraction", "print_ticket", print_args(payload_with(R"("ticket_id": 1.5)")),
             std::string(kBadPayload) + "invalid type: floating point `1.5`, expected u64"},
        Case{"id integral float", "print_ticket", print_args(payload_with(R"("ticket_id": 2.0)")),
             std::string(kBadPayload) + "invalid type: floating point `2.0`, expected u64"},
        Case{"id with exponent", "print_ticket", print_args(payload_with(R"("ticket_id": 1e20)")),
             std::string(kBadPayload) +
                 "invalid type: floating point `100000000000000000000.0`, expected u64"},
        Case{"id above u64", "print_ticket",
             print_args(payload_with(R"("ticket_id": 18446744073709551616)")),
             std::string(kBadPayload) +
                 "invalid type: floating point `18446744073709552000.0`, expected u64"},
        Case{"number null", "print_ticket", print_args(payload_with(R"("ticket_number": null)")),
             std::string(kBadPayload) + "invalid type: null, expected u64"},
        Case{"number as object", "print_ticket", print_args(payload_with(R"("ticket_number": {})")),
             std::string(kBadPayload) + "invalid type: map, expected u64"},
        Case{"id 0 and u64 max", "print_ticket",
             print_args(payload_with(R"("ticket_id": 0, "ticket_number": 18446744073709551615)")),
             kOkPrint},
        // object form
        Case{"full payload", "print_ticket", print_args(kFullPayload), kOkPrint},
        Case{"optional fields null", "print_ticket",
             print_args(payload_with(
                 R"("printer_name": null, "service_color": null, "tracking_url": null)")),
             kOkPrint},
        Case{"extra keys ignored, unread", "print_ticket",
             print_args(payload_with(R"("Ticket_label": null, "color": [1], "TICKET_ID": -1)")),
             kOkPrint},
        Case{"first bad value wins", "print_ticket",
             print_args(R"({"unit_name": 1, "ticket_id": -1})"),
             std::string(kBadPayload) + "invalid type: integer `1`, expected a string"},
        Case{"bad value before missing field", "print_ticket", print_args(R"({"tracking_url": 9})"),
             std::string(kBadPayload) + "invalid type: integer `9`, expected a string"},
        Case{"first missing field only", "print_ticket",
             print_args(R"({"ticket_id": 1, "ticket_label": "A", "service_name": "S",
                 "priority_name": "P", "unit_name": "U", "workspace_name": "W"})"),
             std::string(kBadPayload) + "missing field `ticket_number`"},
        Case{"capital T is not ticket_id", "print_ticket",
             print_args(R"({"Ticket_id": 1, "ticket_number": 2, "ticket_label": "A",
                 "service_name": "S", "priority_name": "P", "unit_name": "U",
                 "workspace_name": "W", "created_at": "c"})"),
             std::string(kBadPayload) + "missing field `ticket_id`"},
        Case{"empty object", "print_ticket", print_args("{}"),
             std::string(kBadPayload) + "missing field `ticket_id`"},
        // array form
        Case{"array of 11", "print_ticket",
             print_args(R"([null, 1, 2, "A001", "S", null, "Comum", "U", "W", "c", null])"),
             kOkPrint},
        Case{"array of 3", "print_ticket", print_args(R"([null, 1, 2])"),
             std::string(kBadPayload) +
                 "invalid length 3, expected struct PrintTicketPayload with 11 elements"},
        Case{"array short of an optional", "print_ticket",
             print_args(R"([null, 1, 2, "A001", "S", null, "Comum", "U", "W", "c"])"),
             std::string(kBadPayload) +
                 "invalid length 10, expected struct PrintTicketPayload with 11 elements"},
        Case{"array of 12", "print_ticket",
             print_args(R"([null, 1, 2, "A001", "S", null, "Comum", "U", "W", "c", null, 0])"),
             std::string(kBadPayload) + "invalid length 12, expected fewer elements in array"},
        Case{"array element type first", "print_ticket", print_args(R"([null, "1"])"),
             std::string(kBadPayload) + R"(invalid type: string "1", expected u64)"},
        Case{"empty array", "print_ticket", print_args("[]"),
             std::string(kBadPayload) +
                 "invalid length 0, expected struct PrintTicketPayload with 11 elements"},
        // other payload values
        Case{"payload null", "print_ticket", print_args("null"),
             std::string(kBadPayload) + "invalid type: null, expected struct PrintTicketPayload"},
        Case{"payload string", "print_ticket", print_args(R"("olá")"),
             std::string(kBadPayload) +
                 R"(invalid type: string "olá", expected struct PrintTicketPayload)"},
        Case{"payload number", "print_ticket", print_args("-0.25"),
             std::string(kBadPayload) +
                 "invalid type: floating point `-0.25`, expected struct PrintTicketPayload"},
        Case{"tiny float", "save_totem_token", R"({"token": 1.25e-7})",
             "error invalid args `token` for command `save_totem_token`: invalid type: floating "
             "point `0.000000125`, expected a string"},
        // report_health: a small fixed set of fields, nothing else
        Case{"report every field", "report_health",
             R"({"screen": "attract", "server_ok": true, "ticket_issued": true})", "ok null"},
        Case{"report a failure", "report_health",
             R"({"server_error": ")" + std::string(300, 'x') + R"("})", "ok null"},
        Case{"empty report", "report_health", "{}", "ok null"},
        Case{"report with an unknown field", "report_health", R"({"screen": "attract", "pid": 1})",
             std::string(kBadReport) +
                 "pid` for command `report_health`: unknown field, expected one of `screen`, "
                 "`server_ok`, `server_error`, `ticket_issued`"},
        Case{"report field in capitals", "report_health", R"({"Screen": "attract"})",
             std::string(kBadReport) +
                 "Screen` for command `report_health`: unknown field, expected one of `screen`, "
                 "`server_ok`, `server_error`, `ticket_issued`"},
        Case{"screen not a name", "report_health", R"({"screen": "Atração"})",
             std::string(kBadReport) +
                 "screen` for command `report_health`: invalid value: expected a screen name of 1 "
                 "to 32 characters a-z, 0-9, - or _"},
        Case{"screen too long", "report_health", R"({"screen": ")" + std::string(33, 'a') + R"("})",
             std::string(kBadReport) +
                 "screen` for command `report_health`: invalid value: expected a screen name of 1 "
                 "to 32 characters a-z, 0-9, - or _"},
        Case{"screen a number", "report_health", R"({"screen": 5})",
             std::string(kBadReport) +
                 "screen` for command `report_health`: invalid type: integer `5`, expected a "
                 "string"},
        Case{"server_ok false", "report_health", R"({"server_ok": false})",
             std::string(kBadReport) +
                 "server_ok` for command `report_health`: invalid value: boolean `false`, "
                 "expected `true`"},
        Case{"ticket_issued as text", "report_health", R"({"ticket_issued": "yes"})",
             std::string(kBadReport) +
                 "ticket_issued` for command `report_health`: invalid type: string \"yes\", "
                 "expected `true`"},
        Case{"server_error empty", "report_health", R"({"server_error": ""})",
             std::string(kBadReport) +
                 "server_error` for command `report_health`: invalid length 0, expected a text "
                 "of 1 to 300 bytes"},
        Case{"server_error too long", "report_health",
             R"({"server_error": ")" + kLongText + R"("})",
             std::string(kBadReport) +
                 "server_error` for command `report_health`: invalid length 301, expected a text "
                 "of 1 to 300 bytes"},
        Case{"success and failure at once", "report_health",
             R"({"server_ok": true, "server_error": "HTTP 503"})",
             std::string(kBadReport) +
                 "server_error` for command `report_health`: cannot be given together with "
                 "`server_ok`"}),
    [](const testing::TestParamInfo<Case>& param) {
        std::string name = param.param.what;
        for (char& ch : name) {
            if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
                ch = '_';
            }
        }
        return name;
    });

TEST(Dispatch, HandsTheDecodedPayloadToPrintTicket) {
    RecordingHandlers recorder;
    ASSERT_TRUE(
        dispatch("print_ticket", Json::parse(print_args(kFullPayload)), recorder.handlers()));
    const PrintTicketPayload expected{"EPSON TM-T20",
                                      41,
                                      7,
                                      "P007",
                                      "Caixa",
                                      "#1E88E5",
                                      "Preferencial",
                                      "Unidade Centro",
                                      "Recepção",
                                      "2024-05-01T14:05:09Z",
                                      "https://fila.example/t/41"};
    EXPECT_EQ(recorder.payload, expected);

    RecordingHandlers from_array;
    ASSERT_TRUE(dispatch("print_ticket",
                         Json::parse(print_args(R"([null, 0, 18446744073709551615, "A001", "S",
                             null, "Comum", "U", "W", "c", null])")),
                         from_array.handlers()));
    ASSERT_TRUE(from_array.payload);
    EXPECT_EQ(from_array.payload->printer_name, std::nullopt);
    EXPECT_EQ(from_array.payload->ticket_id, 0U);
    EXPECT_EQ(from_array.payload->ticket_number, 18446744073709551615ULL);
}

TEST(Dispatch, HandsTheDecodedReportToReportHealth) {
    RecordingHandlers recorder;
    ASSERT_TRUE(dispatch("report_health",
                         Json::parse(R"({"screen": "error", "server_error": "HTTP 503"})"),
                         recorder.handlers()));
    ASSERT_TRUE(recorder.report);
    EXPECT_EQ(recorder.report->screen, "error");
    EXPECT_EQ(recorder.report->server_error, "HTTP 503");
    EXPECT_FALSE(recorder.report->server_ok);
    EXPECT_FALSE(recorder.report->ticket_issued);
}

TEST(Dispatch, PassesTheTokenAndTheHandlersFailureTextsThrough) {
    RecordingHandlers recorder;
    ASSERT_TRUE(dispatch("save_totem_token", Json::parse(R"({"token": "tök\u0000en"})"),
                         recorder.handlers()));
    EXPECT_EQ(recorder.saved_token, std::string("tök\0en", 7));

    CommandHandlers failing;
    failing.get_printers = [] {
        return Result<std::vector<PrinterInfo>>::fail("PowerShell error: boom");
    };
    failing.print_ticket = [](const PrintTicketPayload&) {
        return Status::fail("WritePrinter falhou");
    };
    failing.get_totem_token = []() -> Result<std::optional<std::string>> {
        throw std::runtime_error("keyring exploded");
    };
    EXPECT_EQ(outcome(dispatch("get_printers", Json::object(), failing)),
              "error PowerShell error: boom");
    EXPECT_EQ(outcome(dispatch("print_ticket", Json::parse(print_args(kFullPayload)), failing)),
              "error WritePrinter falhou");
    EXPECT_EQ(outcome(dispatch("get_totem_token", Json::object(), failing)),
              "error Command get_totem_token failed: keyring exploded");
    EXPECT_EQ(outcome(dispatch("remove_totem_token", Json::object(), failing)),
              "error Command remove_totem_token is not available");

    CommandHandlers empty_token;
    empty_token.get_totem_token = [] {
        return Result<std::optional<std::string>>::ok(std::nullopt);
    };
    EXPECT_EQ(outcome(dispatch("get_totem_token", Json::object(), empty_token)), "ok null");
}

TEST(Dispatch, SpeaksTextWithControlCharactersAsSpacesAndAnswersAtOnce) {
    RecordingHandlers recorder;
    ASSERT_TRUE(dispatch("speak", Json::parse(R"({"text": "Senha\nA001\t\u001b[1m"})"),
                         recorder.handlers()));
    EXPECT_EQ(recorder.spoken, "Senha A001  [1m");
    EXPECT_EQ(recorder.spoken_in, std::nullopt);
    ASSERT_TRUE(dispatch("speak", Json::parse(R"({"text": "Su turno", "language": "es"})"),
                         recorder.handlers()));
    EXPECT_EQ(recorder.spoken_in, "es");
    EXPECT_TRUE(answers_at_once("speak"));
    for (const char* waits : {"print_ticket", "get_printers", "get_totem_token", "Speak"}) {
        EXPECT_FALSE(answers_at_once(waits)) << waits;
    }
}

TEST(ToJsonText, ReplacesInvalidUtf8InsteadOfThrowing) {
    EXPECT_EQ(to_json_text(Json("a\xff"
                                "b")),
              "\"a\xEF\xBF\xBD"
              "b\"");
    EXPECT_EQ(to_json_text(Json{{"ok", "São"}}), "{\"ok\":\"São\"}");
}

}  // namespace
}  // namespace turnora::bridge
