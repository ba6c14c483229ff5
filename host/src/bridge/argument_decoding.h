#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/print_ticket_payload.h"
#include "common/json.h"
#include "common/result.h"

namespace turnora::bridge {

// How a found value is named inside a decoding reason: null, boolean `true`,
// integer `5`, floating point `1.5`, string "x", sequence, map.
std::string render(const Json& value);

// Each decoder accepts one JSON value and fails with the reason only (the
// caller puts "invalid args `key` for command `name`: " in front).

// A JSON string.
Result<std::string> decode_text(const Json& value);
// A JSON string, or null for absent.
Result<std::optional<std::string>> decode_optional_text(const Json& value);
// A JSON integer in 0..2^64-1.
Result<std::uint64_t> decode_u64(const Json& value);
// An object with the fields of kPayloadFields (unknown keys ignored, optional
// fields may be left out) or an array of exactly one value per field, in the
// table's order.
Result<PrintTicketPayload> decode_print_ticket_payload(const Json& value);

}  // namespace turnora::bridge
