/*
 * Renders a ticket payload as one log line and names field kinds in words. Both walk the variant
 * in PayloadField, whose member-pointer type picks the matching overload of shown() or words().
 */
#include "model/print_ticket_payload.h"

#include "common/quoted_text.h"

namespace turnora::model {
namespace {

// How describe() shows each kind of field.
std::string shown(const std::string& text) {
    return quote_text(logged_part(text)) + truncation_note(text);
}
std::string shown(const std::optional<std::string>& text) {
    return text ? "Some(" + shown(*text) + ")" : "None";
}
std::string shown(std::uint64_t number) {
    return std::to_string(number);
}
std::string shown(const std::optional<VisitorLanguage>& language) {
    return language ? "Some(" + quote_text(code_of(*language)) + ")" : "None";
}

// The argument serves only to choose the overload; its value is not used.
std::string_view words(PayloadField::Text /*member*/) {
    return "text";
}
std::string_view words(PayloadField::OptionalText /*member*/) {
    return "text or null";
}
std::string_view words(PayloadField::Integer /*member*/) {
    return "integer";
}
std::string_view words(PayloadField::Language /*member*/) {
    return "pt-BR, es, en or null";
}

}  // namespace

std::string_view kind_words(const PayloadField& field) {
    // A new kind in the variant will not compile until it has its own words() overload.
    return std::visit([](auto member) { return words(member); }, field.member);
}

std::string describe(const PrintTicketPayload& payload) {
    std::string out = "PrintTicketPayload { ";
    for (const PayloadField& field : kPayloadFields) {
        // Puts the separator before every field but the first, which relies on field names being
        // unique.
        if (field.name != kPayloadFields.front().name) {
            out += ", ";
        }
        out += field.name;
        out += ": ";
        out += std::visit([&payload](auto member) { return shown(payload.*member); }, field.member);
    }
    out += " }";
    return out;
}

}  // namespace turnora::model
