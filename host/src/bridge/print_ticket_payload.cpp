/*
 * Renders a ticket payload as a single line for the log. Texts go through quote_text, so a line
 * break inside a name shows as \n and cannot split the log line.
 */
#include "bridge/print_ticket_payload.h"

#include "bridge/quoted_text.h"

namespace turnora::bridge {
namespace {

// Keeps an absent text apart from an empty one: None against Some("").
std::string optional_text(const std::optional<std::string>& text) {
    return text ? "Some(" + quote_text(*text) + ")" : "None";
}

}  // namespace

// Fields are written in the order the struct declares them; a field added there has to be added
// here by hand.
std::string describe(const PrintTicketPayload& payload) {
    std::string out = "PrintTicketPayload { ";
    out += "printer_name: " + optional_text(payload.printer_name);
    out += ", ticket_id: " + std::to_string(payload.ticket_id);
    out += ", ticket_number: " + std::to_string(payload.ticket_number);
    out += ", ticket_label: " + quote_text(payload.ticket_label);
    out += ", service_name: " + quote_text(payload.service_name);
    out += ", service_color: " + optional_text(payload.service_color);
    out += ", priority_name: " + quote_text(payload.priority_name);
    out += ", unit_name: " + quote_text(payload.unit_name);
    out += ", workspace_name: " + quote_text(payload.workspace_name);
    out += ", created_at: " + quote_text(payload.created_at);
    out += ", tracking_url: " + optional_text(payload.tracking_url);
    out += " }";
    return out;
}

}  // namespace turnora::bridge
