#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace turnora::bridge {

// Everything the host needs to print one issued ticket. Field order is part of
// the contract: it is the order of the array form and of missing-field reports.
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

    bool operator==(const PrintTicketPayload&) const = default;
};

// One-line rendering for the "[print_ticket] payload: " log line:
// PrintTicketPayload { printer_name: Some("X"), ticket_id: 1, ... }
std::string describe(const PrintTicketPayload& payload);

}  // namespace turnora::bridge
