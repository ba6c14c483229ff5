// Any payload JSON through decoding, the log line, composition (in ASCII and
// in each code page), and back through the preview's reader: the ticket is
// whole (from ESC @ to the cut), and text from the central server reaches the
// paper as text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/argument_decoding.h"
#include "common/quoted_text.h"
#include "escpos/code_pages.h"
#include "model/print_ticket_payload.h"
#include "preview/escpos_layout.h"
#include "promise.h"
#include "ticket/ticket_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using turnora::Json;
    using turnora::fuzz::promise;
    using namespace turnora::preview;
    const Json json = Json::parse(turnora::fuzz::as_text(data, size), nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    const auto decoded = turnora::bridge::decode_print_ticket_payload(json);
    if (!decoded.is_ok()) {
        return 0;
    }
    const turnora::model::PrintTicketPayload& payload = decoded.value();

    const std::string line = turnora::model::describe(payload);
    promise(line.size() <=
                turnora::model::kPayloadFields.size() * (turnora::kMostLoggedBytes * 12 + 64),
            "the log line is bounded whatever the payload");

    // The input's length picks the code page: every page gets its share.
    std::optional<turnora::escpos::CodeTable> table;
    if (const std::size_t pick = size % (turnora::escpos::kCodePages.size() + 1); pick > 0) {
        const auto& page = turnora::escpos::kCodePages[pick - 1];
        table = turnora::escpos::CodeTable{page.page, page.epson_number};
    }
    std::vector<std::string> log;
    const auto bytes = turnora::ticket::compose_ticket_bytes(
        payload, std::nullopt, [&log](std::string_view l) { log.emplace_back(l); }, table);
    promise(bytes.size() >= 6 && bytes[0] == 0x1B && bytes[1] == 0x40,
            "the ticket starts with ESC @");
    promise(bytes[bytes.size() - 4] == 0x1D && bytes[bytes.size() - 3] == 0x56 &&
                bytes[bytes.size() - 2] == 0x41 && bytes[bytes.size() - 1] == 0x10,
            "the ticket ends with the cut");
    for (const std::string& l : log) {
        promise(l.size() <= 512, "each log line is bounded");
    }

    const TicketLayout layout = interpret_escpos(bytes);
    if (layout.stopped) {
        return 0;  // a text long enough to pass what a preview shows
    }
    promise(!layout.blocks.empty() && std::holds_alternative<Cut>(layout.blocks.back()),
            "the paper is cut at the end");
    for (const Note& note : layout.notes) {
        promise(false, ("the reader meets only the composer's own commands: " + note.text).c_str());
    }
    return 0;
}
