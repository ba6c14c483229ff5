// The page's arguments, as JSON text, through the table of commands: each
// outcome is one valid JSON answer, and each failure one of the table's texts
// or a service's.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/commands.h"
#include "common/utf8.h"
#include "promise.h"

namespace {

using turnora::Json;
using turnora::Result;
using turnora::Status;
using turnora::fuzz::promise;
namespace model = turnora::model;

// Prints nowhere; says every printer is ready.
struct NoPrinter final : turnora::platform::PrintSystem {
    Result<std::vector<model::PrinterInfo>> list_printers(
        const turnora::LogSink& /*log*/) override {
        // The second name holds the byte 0xFF, which never occurs in UTF-8, so an answer that
        // carries this list passes the UTF-8 promise below only if the name was mended on the way.
        return Result<std::vector<model::PrinterInfo>>::ok(
            {model::PrinterInfo{"Recibo", true}, model::PrinterInfo{"Caixa \xff", false}});
    }
    Status print_raw(const std::optional<std::string>& /*printer*/,
                     const turnora::platform::RawDocument& document,
                     const turnora::LogSink& /*log*/) override {
        // Success is returned whatever the document holds, so an empty one would leave no trace in
        // the outcome; it has to be caught here.
        promise(!document.bytes.empty(), "a ticket has bytes");
        return turnora::ok_status();
    }
    turnora::platform::PrinterCondition printer_status(
        const std::optional<std::string>& printer) override {
        return {printer.value_or("Recibo"), {}};
    }
};

// Keeps nothing: a saved token is dropped and get() answers "token" even after remove(), so no
// input's result depends on a token that an earlier input sent.
struct MemoryTokens final : turnora::token::TokenStore {
    Result<std::optional<std::string>> get() override {
        return Result<std::optional<std::string>>::ok("token");
    }
    Status save(const std::string& /*token*/) override { return turnora::ok_status(); }
    Status remove() override { return turnora::ok_status(); }
};

// Members are built in the order declared, so health must stay above printing, whose initializer
// copies the pointer. The tickets callback captures this, so a Fixture must stay where it was
// built and not be copied or moved.
struct Fixture {
    std::shared_ptr<model::NoHealthRecord> health = std::make_shared<model::NoHealthRecord>();
    std::filesystem::path tickets =
        std::filesystem::temp_directory_path() / "turnora-fuzz-bridge-arguments";
    turnora::printing::PrintingService printing{
        [](std::string_view line) { promise(!line.empty(), "no empty log line"); },
        std::make_shared<NoPrinter>(),
        {},
        [this] { return tickets; },
        health};
    MemoryTokens tokens;
    turnora::health::PageLog page_log{[](std::string_view /*line*/) {}};

    turnora::bridge::Services services() { return {printing, tokens, nullptr, *health, page_log}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last argument turns exceptions off: text that is not JSON comes back as a discarded
    // value and ends the run before any command is called.
    const Json args = Json::parse(turnora::fuzz::as_text(data, size), nullptr, false);
    if (args.is_discarded()) {
        return 0;
    }
    // Built once, at the first input that parses, and kept for the later ones, so whatever the
    // printing service and the page log gather carries over between inputs.
    static Fixture fixture;
    // The same arguments go to each name in turn, so a payload that suits one command also tries
    // how the others refuse it.
    for (const char* command : {"print_ticket", "save_totem_token", "get_printers",
                                "get_printer_status", "get_totem_token", "remove_totem_token",
                                "report_health", "speak", "log", "qr_code", "print_tickets"}) {
        const Result<Json> outcome = turnora::bridge::dispatch(command, args, fixture.services());
        // A failure's text is wrapped as a JSON string, so both kinds of outcome go through the
        // same two checks.
        const std::string text =
            turnora::to_json_text(outcome.is_ok() ? outcome.value() : Json(outcome.error()));
        promise(Json::accept(text), "every outcome is valid JSON");
        promise(turnora::utf8::make_valid(text) == text, "every outcome is valid UTF-8");
        if (!outcome.is_ok()) {
            const std::string& error = outcome.error();
            promise(error.starts_with("invalid args `") || error.starts_with("Command "),
                    "a failure is an argument or command text");
        }
    }
    return 0;
}
