#pragma once

#include <string_view>

#include "common/visitor_language.h"

namespace turnora::ticket {

// The ticket's own texts in one language; the names from the central server
// (unit, service, priority) are printed as given.
struct TicketWords {
    // The headline of a ticket without priority.
    std::string_view headline;
    // Between the service and the time of issue.
    std::string_view issued_at;
    // Before the ticket's number.
    std::string_view number;
    // Under the QR code, two lines.
    std::string_view scan_to_follow;
    std::string_view your_place;
    // In place of a QR code.
    std::string_view keep_ticket;
};

// The words of the ticket in `language`.
const TicketWords& ticket_words(VisitorLanguage language);

}  // namespace turnora::ticket
