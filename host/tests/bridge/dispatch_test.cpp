/*
 * Follows a page's command through `dispatch`: the name is looked up, the JSON arguments are
 * decoded, a service is called and its outcome comes back as JSON or an error text.
 * RecordingServices takes the place of the real services and keeps what reached them, such as
 * print jobs, log lines, health reports, the token and spoken texts. The table compares one whole
 * answer per row, so the wording of errors is under test too. The single tests after it look at
 * what the services recorded, often over several calls to the same recorder.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "bridge/commands.h"
#include "recording_services.h"

namespace turnora::bridge {
namespace {

using testing::RecordingServices;

// The recording print system answers a printer named "Sem papel" as out of
// paper, every other as ready, and lists two printers.
void set_up_printers(RecordingServices& recorded) {
    // The second member of each printer comes out as `is_default` in the `get_printers` rows. The
    // status rows without a name expect "Balcao", which is not in this list, so the default
    // destination is answered from elsewhere in the recorder.
    recorded.print_system->printers =
        Result<std::vector<model::PrinterInfo>>::ok({{"Caixa 1", false}, {"EPSON TM-T20", true}});
}

// The outcome as one comparable text: "ok <json>" or "error <text>".
std::string outcome(const Result<Json>& result) {
    // A command that has no value to return shows up as "ok null", the same text as a token read
    // when none is stored.
    return result ? "ok " + to_json_text(result.value()) : "error " + result.error();
}

// Sets all twelve fields, the optional ones included. The values come back in later expectations:
// ticket_id 41 gives the file name ticket_41.bin, and the log line must repeat each field.
constexpr const char* kFullPayload = R"({"printer_name": "EPSON TM-T20", "ticket_id": 41,
    "ticket_number": 7, "ticket_label": "P007", "service_name": "Caixa", "service_color": "#1E88E5",
    "priority_name": "Preferencial", "unit_name": "Unidade Centro", "workspace_name": "Recepção",
    "created_at": "2024-05-01T14:05:09Z", "tracking_url": "https://fila.example/t/41",
    "language": "es"})";

// A payload with every required field, then `extra` members appended.
std::string payload_with(const std::string& extra) {
    // The object is left open here so that `extra` can follow. When `extra` repeats a key, the
    // later value is the one decoded: with "ticket_id": -1 appended, the text holds ticket_id
    // twice, and the row expects the error for -1. A row can thus spoil one field and keep the
    // rest valid.
    std::string p = R"({"ticket_id": 1, "ticket_number": 2, "ticket_label": "A001",
        "service_name": "S", "priority_name": "Comum", "unit_name": "U", "workspace_name": "W",
        "created_at": "2024-05-01T14:05:09Z")";
    // The comma is added only when members follow, because JSON does not allow one before the
    // closing brace.
    return p + (extra.empty() ? "" : ", " + extra) + "}";
}

// The payload is spliced in as JSON text, not as a string value, so a row can also pass null, a
// number or an array.
std::string print_args(const std::string& payload) {
    return R"({"payload": )" + payload + "}";
}

struct Case {
    // Also becomes the test's name, so it must stay unique after the characters GoogleTest refuses
    // are replaced.
    const char* what;
    std::string command;
    // Must be valid JSON, as the test itself parses it before `dispatch` is called; broken text
    // would throw there and test nothing.
    std::string args;
    // The whole answer in the form `outcome` gives it.
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// A wrong field inside the payload is charged to the argument `payload`, and the field's own name
// appears only when it is missing. Values are checked in the order the page wrote them, before
// missing fields: {"unit_name": 1, "ticket_id": -1} fails on the 1, and {"tracking_url": 9} fails
// on the 9 although every required field is absent. Missing fields are then named in the payload's
// own order, and only the first one.
constexpr const char* kBadPayload = "error invalid args `payload` for command `print_ticket`: ";

// The rows are registered under "Table/Dispatch". That prefix keeps them apart from the plain
// tests of the suite "Dispatch" below, which have another fixture class; GoogleTest fails a suite
// that mixes the two.
class Dispatch : public ::testing::TestWithParam<Case> {};

TEST_P(Dispatch, AnswersAsThePageExpects) {
    const Case& c = GetParam();
    RecordingServices recorded;
    set_up_printers(recorded);
    // The recorder holds one printer condition, not one for each name, so it is chosen from the
    // row's arguments and must be set before the call.
    if (c.args.find("Sem papel") != std::string::npos) {
        recorded.print_system->condition = {"", {"media-empty"}};
    }
    const auto result = dispatch(c.command, Json::parse(c.args), recorded.services());
    EXPECT_EQ(outcome(result), c.expected);
    // These two beginnings mark a command that was not found or arguments that did not decode.
    // Decoding must be complete before a service is touched, so that a bad request never prints,
    // speaks or changes the token halfway.
    if (c.expected.starts_with("error invalid args") || c.expected.starts_with("error Command")) {
        EXPECT_TRUE(recorded.untouched()) << "a service was called although decoding failed";
    }
}

const std::string kOkPrint = "ok null";
// Ends with an open backtick: each row goes on with the offending field's name, as here the error
// names the field itself and not a surrounding argument.
constexpr const char* kBadReport = "error invalid args `";
// One byte over the limit of 300 for `server_error`; the row "report a failure" sends exactly 300
// and passes.
const std::string kLongText(301, 'x');

// Many rows sit on either side of a limit. Speech counts characters: 998 "a" and two "é" make 1000
// and pass, though they take 1002 bytes in UTF-8, while 999 and two make 1001 and fail. The
// largest u64, 18446744073709551615, is accepted; one more is read as a floating point number and
// refused as 18446744073709552000.0. The array form takes 11 elements, without a language, or 12
// with one; 10 and 13 are refused. The printer rows expect `name` ahead of `is_default`, so the
// order of members counts as well.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Values(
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
             R"j(ok {"name":"Balcao","state":"ready","reasons":[],)j"
             R"j("message":"A impressora Balcao está pronta."})j"},
        Case{"status with a null name", "get_printer_status", R"({"printer_name": null})",
             R"j(ok {"name":"Balcao","state":"ready","reasons":[],)j"
             R"j("message":"A impressora Balcao está pronta."})j"},
        Case{"status of a named printer", "get_printer_status",
             R"({"printer_name": "Sem papel", "x": 1})",
             R"(ok {"name":"Sem papel","state":"unavailable","reasons":["media-empty"],)"
             R"("message":"A impressora Sem papel está sem papel: coloque uma bobina nova."})"},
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
        Case{"speech in a language the kiosk does not speak", "speak",
             R"({"text": "Bonjour", "language": "fr"})",
             "error invalid args `language` for command `speak`: unknown language \"fr\": "
             "expected one of pt-BR, es, en"},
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
        // the page's lines for the log, and a QR code for the screen
        Case{"a page line", "log", R"({"level": "warning", "text": "[App] sem resposta"})",
             "ok null"},
        Case{"a page line at no known level", "log", R"({"level": "loud", "text": "x"})",
             "error invalid args `level` for command `log`: invalid value: string \"loud\", "
             "expected one of `error`, `warning`, `info`, `debug`"},
        Case{"a page line without text", "log", R"({"level": "info"})",
             "error invalid args `text` for command `log`: command log missing required key "
             "text"},
        Case{"a QR code too long", "qr_code", R"({"text": ")" + std::string(3000, 'x') + "\"}",
             "error Erro ao gerar QR code: data too long"},
        Case{"a QR code of nothing given", "qr_code", "{}",
             "error invalid args `text` for command `qr_code`: command qr_code missing required "
             "key text"},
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
        Case{"array of 12, the last a language", "print_ticket",
             print_args(R"([null, 1, 2, "A001", "S", null, "Comum", "U", "W", "c", null, "en"])"),
             kOkPrint},
        Case{"array of 3", "print_ticket", print_args(R"([null, 1, 2])"),
             std::string(kBadPayload) +
                 "invalid length 3, expected struct PrintTicketPayload with 12 elements"},
        Case{"array short of an optional", "print_ticket",
             print_args(R"([null, 1, 2, "A001", "S", null, "Comum", "U", "W", "c"])"),
             std::string(kBadPayload) +
                 "invalid length 10, expected struct PrintTicketPayload with 12 elements"},
        Case{"array of 12 with a number for a language", "print_ticket",
             print_args(R"([null, 1, 2, "A001", "S", null, "Comum", "U", "W", "c", null, 0])"),
             std::string(kBadPayload) + "invalid type: integer `0`, expected a language code"},
        Case{
            "array of 13", "print_ticket",
            print_args(R"([null, 1, 2, "A001", "S", null, "Comum", "U", "W", "c", null, "es", 0])"),
            std::string(kBadPayload) + "invalid length 13, expected fewer elements in array"},
        Case{"array element type first", "print_ticket", print_args(R"([null, "1"])"),
             std::string(kBadPayload) + R"(invalid type: string "1", expected u64)"},
        Case{"empty array", "print_ticket", print_args("[]"),
             std::string(kBadPayload) +
                 "invalid length 0, expected struct PrintTicketPayload with 12 elements"},
        // the visitor's language
        Case{"language null", "print_ticket", print_args(payload_with(R"("language": null)")),
             kOkPrint},
        Case{"language in capitals", "print_ticket",
             print_args(payload_with(R"("language": "PT-br")")), kOkPrint},
        Case{
            "language not offered", "print_ticket", print_args(payload_with(R"("language": "fr")")),
            std::string(kBadPayload) + "unknown variant `fr`, expected one of `pt-BR`, `es`, `en`"},
        Case{
            "Portuguese without its region", "print_ticket",
            print_args(payload_with(R"("language": "pt")")),
            std::string(kBadPayload) + "unknown variant `pt`, expected one of `pt-BR`, `es`, `en`"},
        Case{"language as a list", "print_ticket",
             print_args(payload_with(R"("language": ["es"])")),
             std::string(kBadPayload) + "invalid type: sequence, expected a language code"},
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
             R"({"screen": "attract", "server_ok": true, "ticket_issued": true,
                 "ticket_late": true})",
             "ok null"},
        Case{"report a failure", "report_health",
             R"({"server_error": ")" + std::string(300, 'x') + R"("})", "ok null"},
        Case{"empty report", "report_health", "{}", "ok null"},
        Case{"report with an unknown field", "report_health", R"({"screen": "attract", "pid": 1})",
             std::string(kBadReport) +
                 "pid` for command `report_health`: unknown field, expected one of `screen`, "
                 "`server_ok`, `server_error`, `ticket_issued`, `ticket_late`"},
        Case{"report field in capitals", "report_health", R"({"Screen": "attract"})",
             std::string(kBadReport) +
                 "Screen` for command `report_health`: unknown field, expected one of `screen`, "
                 "`server_ok`, `server_error`, `ticket_issued`, `ticket_late`"},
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
    [](const ::testing::TestParamInfo<Case>& param) {
        // The text "printers, name first" becomes "printers__name_first": each refused character
        // turns into one underscore, and neighbours are not merged.
        std::string name = param.param.what;
        for (char& ch : name) {
            // `isalnum` is defined only for values of an unsigned char and EOF, so a plain `char`
            // holding a UTF-8 byte must be cast first.
            if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
                ch = '_';
            }
        }
        return name;
    });

TEST(Dispatch, PrintsTheDecodedPayload) {
    RecordingServices recorded;
    ASSERT_TRUE(
        dispatch("print_ticket", Json::parse(print_args(kFullPayload)), recorded.services()));
    // The size is asserted before the first job is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(recorded.print_system->jobs.size(), 1U);
    EXPECT_EQ(recorded.print_system->jobs[0].printer, "EPSON TM-T20");
    // The file is named after the ticket's id, 41, and not after its number, 7, or its label.
    EXPECT_EQ(recorded.print_system->jobs[0].file.filename(), "ticket_41.bin");
    // The payload must be the first line logged by the command. Optional fields that were given
    // are wrapped in Some(...), quotation marks enclose texts but not numbers, and accented
    // letters stay as they are.
    EXPECT_EQ(recorded.log.front(),
              "[print_ticket] payload: PrintTicketPayload { printer_name: Some(\"EPSON TM-T20\"), "
              "ticket_id: 41, ticket_number: 7, ticket_label: \"P007\", service_name: \"Caixa\", "
              "service_color: Some(\"#1E88E5\"), priority_name: \"Preferencial\", unit_name: "
              "\"Unidade Centro\", workspace_name: \"Recepção\", created_at: "
              "\"2024-05-01T14:05:09Z\", tracking_url: Some(\"https://fila.example/t/41\"), "
              "language: Some(\"es\") }");

    // The array form has no keys, so position decides: a null printer, then id 0, then the largest
    // u64 as the number. It stops after eleven elements, leaving the language out. A fresh
    // recorder keeps the job count at one.
    RecordingServices from_array;
    ASSERT_TRUE(dispatch("print_ticket",
                         Json::parse(print_args(R"([null, 0, 18446744073709551615, "A001", "S",
                             null, "Comum", "U", "W", "c", null])")),
                         from_array.services()));
    ASSERT_EQ(from_array.print_system->jobs.size(), 1U);
    EXPECT_EQ(from_array.print_system->jobs[0].printer, std::nullopt);
    EXPECT_EQ(from_array.print_system->jobs[0].file.filename(), "ticket_0.bin");
}

// What the services did reaches the health record: the printer's status, each
// print's outcome and the page's report.
TEST(Dispatch, TellsTheHealthRecordWhatHappened) {
    RecordingServices recorded;
    // The printer itself reports only a reason; the state `unavailable` expected below is worked
    // out from "media-empty" on the way to the health record.
    recorded.print_system->condition = {"", {"media-empty"}};
    ASSERT_TRUE(dispatch("get_printer_status", Json::parse(R"({"printer_name": "Recibo"})"),
                         recorded.services()));
    ASSERT_EQ(recorded.health->printers.size(), 1U);
    EXPECT_EQ(recorded.health->printers[0].name, "Recibo");
    EXPECT_EQ(recorded.health->printers[0].state, model::PrinterState::unavailable);

    // The answer stays in force for later jobs until it is set again, so the first print below
    // fails and the second, after the reset, succeeds.
    recorded.print_system->answer = Status::fail("cupsWriteRequestData falhou");
    EXPECT_EQ(outcome(dispatch("print_ticket", Json::parse(print_args(kFullPayload)),
                               recorded.services())),
              "error cupsWriteRequestData falhou")
        << "the page gets the print system's own text";
    recorded.print_system->answer = ok_status();
    ASSERT_TRUE(
        dispatch("print_ticket", Json::parse(print_args(kFullPayload)), recorded.services()));
    // A failed print is recorded as well as a successful one, in the order they happened, and the
    // failure keeps the print system's text.
    ASSERT_EQ(recorded.health->prints.size(), 2U);
    EXPECT_EQ(recorded.health->prints[0].error(), "cupsWriteRequestData falhou");
    EXPECT_TRUE(recorded.health->prints[1]);

    ASSERT_TRUE(dispatch("report_health",
                         Json::parse(R"({"screen": "error", "server_error": "HTTP 503"})"),
                         recorded.services()));
    ASSERT_EQ(recorded.health->reports.size(), 1U);
    EXPECT_EQ(recorded.health->reports[0].screen, "error");
    EXPECT_EQ(recorded.health->reports[0].server_error, "HTTP 503");
    // Flags that the page did not send stay false. A report with a `server_error` must not read as
    // a success, and the two cannot be sent together.
    EXPECT_FALSE(recorded.health->reports[0].server_ok);
    EXPECT_FALSE(recorded.health->reports[0].ticket_issued);
}

TEST(Dispatch, PageLinesReachTheLogAndQrCodesComeAsRows) {
    RecordingServices recorded;
    // In the raw string the \n is a JSON escape, so the parsed text holds a real line break. It
    // must reach the log as a backslash and an "n", which keeps one page line on one log line.
    ASSERT_TRUE(dispatch("log", Json::parse(R"({"level": "error", "text": "[App] a\nb"})"),
                         recorded.services()));
    ASSERT_EQ(recorded.page_lines.size(), 1U);
    EXPECT_EQ(recorded.page_lines[0],
              (std::pair<LogLevel, std::string>{LogLevel::error, "[App] a\\nb"}));

    // The text is 24 bytes long. Version 1 of a QR code holds at most 17 bytes, so version 2 is
    // needed, whose side is 17 + 4 × 2 = 25 modules. The code comes back as one string per row
    // with one character per module.
    const auto code = dispatch("qr_code", Json::parse(R"({"text": "https://fila.example/t/1"})"),
                               recorded.services());
    ASSERT_TRUE(code) << code.error();
    const Json& rows = code.value();
    ASSERT_EQ(rows.size(), 25U) << "version 2";
    for (const Json& row : rows) {
        ASSERT_EQ(row.get<std::string>().size(), 25U);
    }
    // The finder pattern in the top left corner: seven dark, then a light one.
    EXPECT_EQ(rows[0].get<std::string>().substr(0, 8), "11111110");
    // The second row of the same pattern: a dark edge, five light modules, the other dark edge and
    // the light separator. As the pattern starts at the first character, the rows contain no quiet
    // border.
    EXPECT_EQ(rows[1].get<std::string>().substr(0, 8), "10000010");
}

TEST(Dispatch, PassesTheTokenAndTheServicesFailureTextsThrough) {
    RecordingServices recorded;
    ASSERT_TRUE(dispatch("save_totem_token", Json::parse(R"({"token": "tök\u0000en"})"),
                         recorded.services()));
    // The length is given because a string built from the pointer alone would end at the zero
    // byte: t, two bytes of ö, k, zero, e and n make 7.
    EXPECT_EQ(recorded.tokens.stored, std::string("tök\0en", 7));
    ASSERT_TRUE(dispatch("remove_totem_token", Json::object(), recorded.services()));
    // Reading after the removal is a success with null, not an error, so the page can tell "no
    // token" from a failing store.
    EXPECT_EQ(outcome(dispatch("get_totem_token", Json::object(), recorded.services())), "ok null");

    // The service's text follows `outcome`'s own "error " directly, so `dispatch` must add no
    // prefix to a failure that a service returns.
    recorded.print_system->printers =
        Result<std::vector<model::PrinterInfo>>::fail("PowerShell error: boom");
    EXPECT_EQ(outcome(dispatch("get_printers", Json::object(), recorded.services())),
              "error PowerShell error: boom");

    // Throws where the others return a failure. `dispatch` must catch it and answer with a text
    // that names the command, unlike a returned failure, which passes through as it is.
    struct ExplodingTokens final : token::TokenStore {
        Result<std::optional<std::string>> get() override {
            throw std::runtime_error("keyring exploded");
        }
        Status save(const std::string& /*token*/) override { return ok_status(); }
        Status remove() override { return ok_status(); }
    } exploding;
    bridge::Services services = recorded.services();
    // Takes over the recorder's services except the token store and the third one, the speaker,
    // which is null. `speak` must then answer that it is not available instead of using the null
    // pointer.
    bridge::Services with_exploding{services.printing, exploding, nullptr, services.health,
                                    services.page_log};
    EXPECT_EQ(outcome(dispatch("get_totem_token", Json::object(), with_exploding)),
              "error Command get_totem_token failed: keyring exploded");
    EXPECT_EQ(outcome(dispatch("speak", Json::parse(R"({"text": "oi"})"), with_exploding)),
              "error Command speak is not available");
}

TEST(Dispatch, SpeaksTextWithControlCharactersAsSpacesAndAnswersAtOnce) {
    RecordingServices recorded;
    // Here too the escapes are resolved by the JSON parser, so `speak` receives a line break, a
    // tab and an escape character. Each is replaced by one space without merging: the tab and the
    // escape side by side leave two spaces before "[1m".
    ASSERT_TRUE(dispatch("speak", Json::parse(R"({"text": "Senha\nA001\t\u001b[1m"})"),
                         recorded.services()));
    EXPECT_EQ(recorded.speaker.said, (std::vector<std::string>{"Senha A001  [1m"}));
    // No language was sent, so Portuguese is the default.
    EXPECT_EQ(recorded.speaker.languages,
              std::vector<VisitorLanguage>{VisitorLanguage::portuguese});
    ASSERT_TRUE(dispatch("speak", Json::parse(R"({"text": "Su turno", "language": "es"})"),
                         recorded.services()));
    EXPECT_EQ(recorded.speaker.languages.back(), VisitorLanguage::spanish);
    // These commands are marked to run without taking a turn in the queue. The pointer is asserted
    // first because `find_command` gives null for an unknown name, which the next line would
    // follow.
    for (const char* at_once : {"speak", "report_health"}) {
        ASSERT_NE(find_command(at_once), nullptr);
        EXPECT_EQ(find_command(at_once)->turn, Turn::at_once) << at_once;
    }
    // The commands that use the print system or the token store take their turn in the queue.
    for (const char* waits : {"print_ticket", "get_printers", "get_printer_status",
                              "get_totem_token", "save_totem_token", "remove_totem_token"}) {
        ASSERT_NE(find_command(waits), nullptr);
        EXPECT_EQ(find_command(waits)->turn, Turn::queued) << waits;
    }
    // Names are compared with their case, so a capital letter makes the command unknown.
    EXPECT_EQ(find_command("Speak"), nullptr);
}

TEST(ToJsonText, ReplacesInvalidUtf8InsteadOfThrowing) {
    // The literal is split because "b" is also a hexadecimal digit: written together, \xffb would
    // be read as one escape. The byte 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD, the
    // bytes EF BF BD, and the letters around it stay.
    EXPECT_EQ(to_json_text(Json("a\xff"
                                "b")),
              "\"a\xEF\xBF\xBD"
              "b\"");
    EXPECT_EQ(to_json_text(Json{{"ok", "São"}}), "{\"ok\":\"São\"}");
}

}  // namespace
}  // namespace turnora::bridge
