// Any output of the printer listing: read into printers whose list is valid
// JSON for the page, or refused with the listing's own failure texts.
#include <cstdint>
#include <string>

#include "common/utf8.h"
#include "model/printer_info.h"
#include "platform/windows/powershell_listing.h"
#include "promise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using turnora::fuzz::promise;
    const std::string text(turnora::fuzz::as_text(data, size));
    const turnora::LogSink quiet = [](std::string_view) {};

    turnora::platform::ListingRun run;
    run.started = true;
    run.output = text;
    const auto printers = turnora::platform::read_powershell_listing(run, quiet);
    if (printers.is_ok()) {
        promise(printers.value().size() <= size / 8, "no more printers than named objects");
        for (const auto& printer : printers.value()) {
            promise(turnora::utf8::make_valid(printer.name) == printer.name,
                    "a printer's name is valid UTF-8");
        }
        const std::string answer = turnora::model::to_json(printers.value()).dump();
        promise(turnora::Json::accept(answer), "the list is valid JSON");
    } else {
        promise(printers.error().starts_with("Erro ao parsear JSON do PowerShell: "),
                "an unreadable listing is a parse failure");
    }

    // The same text as the error output of a listing that failed.
    run.exit_status = 1;
    run.output.clear();
    run.error = text;
    const auto failed = turnora::platform::read_powershell_listing(run, quiet);
    if (!text.empty()) {
        promise(!failed.is_ok() && failed.error().starts_with("PowerShell error: ") &&
                    turnora::utf8::make_valid(failed.error()) == failed.error(),
                "a failed listing says so, in valid UTF-8");
    }
    return 0;
}
