#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/log.h"
#include "common/result.h"
#include "platform/print_system.h"

namespace turnora::printing {

// The name a ticket's job has in the printer's queue.
inline constexpr std::string_view ticket_document_title = "Turnora Ticket";

// "ticket_" + decimal id + ".bin"; 4711 gives "ticket_4711.bin".
std::string ticket_file_name(std::uint64_t ticket_id);

// Writes `bytes` to the ticket file in `folder` (replacing it), then has
// `print_system` send them raw to `printer_name`, or to the default
// destination when no printer is named (an empty name is a name). Logs each
// step; fails with one text, before any printer is contacted when the file
// cannot be written. The ticket file is left behind on every outcome, for
// support. `bytes` is never changed.
Status deliver_ticket(std::span<const std::uint8_t> bytes, std::uint64_t ticket_id,
                      const std::optional<std::string>& printer_name,
                      platform::PrintSystem& print_system, const std::filesystem::path& folder,
                      const LogSink& log);

}  // namespace turnora::printing
