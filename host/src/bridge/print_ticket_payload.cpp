#include "bridge/print_ticket_payload.h"

namespace turnora::bridge {

std::string describe(const PrintTicketPayload& /*payload*/) { return "PrintTicketPayload { }"; }

}  // namespace turnora::bridge
