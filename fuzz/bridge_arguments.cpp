// The page's arguments, as JSON text, through the dispatcher of every command:
// each outcome is one valid JSON answer, and each failure one of the
// dispatcher's texts.
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "common/utf8.h"
#include "promise.h"

namespace {

using turnora::Json;
using turnora::Result;
using turnora::fuzz::promise;

turnora::bridge::CommandHandlers handlers() {
    using namespace turnora;
    bridge::CommandHandlers h;
    h.get_printers = [] {
        return Result<std::vector<bridge::PrinterInfo>>::ok(
            {bridge::PrinterInfo{"Recibo", true}, bridge::PrinterInfo{"Caixa \xff", false}});
    };
    h.print_ticket = [](const bridge::PrintTicketPayload& payload) {
        const std::string line = bridge::describe(payload);
        promise(line.starts_with("PrintTicketPayload { "), "describe names the record");
        return ok_status();
    };
    h.get_totem_token = [] { return Result<std::optional<std::string>>::ok("token"); };
    h.save_totem_token = [](const std::string&) { return ok_status(); };
    h.remove_totem_token = [] { return ok_status(); };
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Json args = Json::parse(turnora::fuzz::as_text(data, size), nullptr, false);
    if (args.is_discarded()) {
        return 0;
    }
    static const turnora::bridge::CommandHandlers kHandlers = handlers();
    for (const char* command : {"print_ticket", "save_totem_token", "get_printers",
                                "get_totem_token", "remove_totem_token", "print_tickets"}) {
        const Result<Json> outcome = turnora::bridge::dispatch(command, args, kHandlers);
        const std::string text = turnora::bridge::to_json_text(
            outcome.is_ok() ? outcome.value() : Json(outcome.error()));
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
