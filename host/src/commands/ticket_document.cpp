/*
 * Returns one fixed ESC/POS byte sequence that begins with ESC @; none of the arguments is read.
 */
#include "commands/ticket_document.h"

namespace turnora::commands {

std::vector<std::uint8_t> build_ticket_bytes(const bridge::PrintTicketPayload& /*payload*/,
                                             const AppHandle& /*app*/, const LogSink& /*log*/) {
    return {0x1B, 0x40, 0x1D, 0x56, 0x41, 0x10};
}

}  // namespace turnora::commands
