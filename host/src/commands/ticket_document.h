#pragma once

#include <cstdint>
#include <vector>

#include "bridge/print_ticket_payload.h"
#include "common/app_handle.h"
#include "common/log.h"

namespace turnora::commands {

// The complete ESC/POS byte stream of one ticket, from ESC @ to the cut.
// Never fails: missing or unusable parts change the content, not the result.
std::vector<std::uint8_t> build_ticket_bytes(const bridge::PrintTicketPayload& payload,
                                             const AppHandle& app, const LogSink& log);

}  // namespace turnora::commands
