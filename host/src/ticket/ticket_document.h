#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/log.h"
#include "escpos/code_pages.h"
#include "model/print_ticket_payload.h"

namespace turnora::ticket {

// The complete ESC/POS byte stream of one ticket, from ESC @ to the cut, with
// the logo block given (or none); no file is read. Never fails: missing or
// unusable parts change the content, not the result. Writes the QR code lines
// to `log` when the payload has a tracking address.
//
// The ticket's own words are in the payload's language (Portuguese without
// one). Without `code_table` every text is folded to 7-bit ASCII; with one,
// ESC t selects it right after ESC @ and every character it holds is printed
// as itself, any other folded.
std::vector<std::uint8_t> compose_ticket_bytes(
    const model::PrintTicketPayload& payload,
    const std::optional<std::vector<std::uint8_t>>& logo_block, const LogSink& log,
    const std::optional<escpos::CodeTable>& code_table = std::nullopt);

// True when the lower-cased priority name contains "priorit".
bool is_priority_ticket(const model::PrintTicketPayload& payload);

}  // namespace turnora::ticket
