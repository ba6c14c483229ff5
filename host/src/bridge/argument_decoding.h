#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "model/print_ticket_payload.h"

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
// A language code of the welcome screen ("pt-BR", "es", "en", in any case), or
// null for absent.
Result<std::optional<VisitorLanguage>> decode_optional_language(const Json& value);
// An object with the fields of kPayloadFields (unknown keys ignored, optional
// fields may be left out) or an array of one value per field, in the table's
// order (the language may be left off its end).
Result<model::PrintTicketPayload> decode_print_ticket_payload(const Json& value);

// Looks `key` up in the argument object of a call of `command` and decodes it
// with `decode`; failures carry the "invalid args `key` for command `name`: "
// prefix. Arguments that are not an object hold no keys.
template <typename T, typename Decoder>
Result<T> decode_argument(std::string_view command, const Json& args, std::string_view key,
                          Decoder decode) {
    const std::string prefix =
        "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
    if (!args.is_object() || !args.contains(key)) {
        return Result<T>::fail(prefix + "command " + std::string(command) +
                               " missing required key " + std::string(key));
    }
    auto decoded = decode(args.at(std::string(key)));
    if (!decoded) {
        return Result<T>::fail(prefix + decoded.error());
    }
    return Result<T>::ok(std::move(decoded).value());
}

// Like decode_argument for an optional text: a missing key is the same as null.
Result<std::optional<std::string>> decode_optional_argument(std::string_view command,
                                                            const Json& args, std::string_view key);

}  // namespace turnora::bridge
