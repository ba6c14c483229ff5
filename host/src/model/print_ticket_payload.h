#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/visitor_language.h"

namespace turnora::model {

// Everything the host needs to print one issued ticket.
struct PrintTicketPayload {
    std::optional<std::string> printer_name;
    std::uint64_t ticket_id = 0;
    std::uint64_t ticket_number = 0;
    std::string ticket_label;
    std::string service_name;
    std::optional<std::string> service_color;
    std::string priority_name;
    std::string unit_name;
    std::string workspace_name;
    std::string created_at;
    std::optional<std::string> tracking_url;
    // The visitor's language, for the ticket's own words. None: Portuguese,
    // the ticket as it has always been.
    std::optional<VisitorLanguage> language;

    bool operator==(const PrintTicketPayload&) const = default;
};

// One field of the payload: its name and the member that holds it. The
// member's type is the field's kind: a text, an optional text (which may be
// null or left out) an unsigned 64-bit integer, or a language code (which may
// be null or left out of either form, at the end of the array form).
struct PayloadField {
    using Text = std::string PrintTicketPayload::*;
    using OptionalText = std::optional<std::string> PrintTicketPayload::*;
    using Integer = std::uint64_t PrintTicketPayload::*;
    using Language = std::optional<VisitorLanguage> PrintTicketPayload::*;

    std::string_view name;
    std::variant<Text, OptionalText, Integer, Language> member;

    // Whether an object may leave the field out.
    [[nodiscard]] constexpr bool is_optional() const {
        return std::holds_alternative<OptionalText>(member) ||
               std::holds_alternative<Language>(member);
    }
    // Whether an array may end before the field: it came after the array
    // form's first eleven values, which older pages send.
    [[nodiscard]] constexpr bool may_end_array() const {
        return std::holds_alternative<Language>(member);
    }
};

// The payload's shape, written once: decoding, describe() and turnora-ctl read
// it. The order is part of the contract: it is the order of the array form,
// of missing-field reports and of describe().
inline constexpr std::array<PayloadField, 12> kPayloadFields{{
    {"printer_name", &PrintTicketPayload::printer_name},
    {"ticket_id", &PrintTicketPayload::ticket_id},
    {"ticket_number", &PrintTicketPayload::ticket_number},
    {"ticket_label", &PrintTicketPayload::ticket_label},
    {"service_name", &PrintTicketPayload::service_name},
    {"service_color", &PrintTicketPayload::service_color},
    {"priority_name", &PrintTicketPayload::priority_name},
    {"unit_name", &PrintTicketPayload::unit_name},
    {"workspace_name", &PrintTicketPayload::workspace_name},
    {"created_at", &PrintTicketPayload::created_at},
    {"tracking_url", &PrintTicketPayload::tracking_url},
    {"language", &PrintTicketPayload::language},
}};

// "text", "text or null", "integer" or "pt-BR, es, en or null": a field's kind
// in words, for help texts.
std::string_view kind_words(const PayloadField& field);

// One-line rendering for the "[print_ticket] payload: " log line:
// PrintTicketPayload { printer_name: Some("X"), ticket_id: 1, ... }
// A text longer than kMostLoggedBytes shows its first part and then says so:
// service_name: "AAAA…A"…(truncated, 104857600 bytes)
std::string describe(const PrintTicketPayload& payload);

}  // namespace turnora::model
