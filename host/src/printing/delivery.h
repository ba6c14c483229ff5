#pragma once

#include <cstddef>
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

// How many ticket files the folder keeps for support.
inline constexpr std::size_t kept_ticket_files = 50;

// "ticket_" + decimal id + ".bin"; 4711 gives "ticket_4711.bin".
std::string ticket_file_name(std::uint64_t ticket_id);

// Writes `bytes` as the ticket file in `folder` (a private folder, see
// platform::write_private_file; a file of the same name is replaced), keeps
// only the newest kept_ticket_files ticket files there, then has
// `print_system` send the bytes raw to `printer_name`, or to the default
// destination when no printer is named (an empty name is a name). Logs each
// step; fails with one text, before any printer is contacted when the file
// cannot be written. The ticket file is left behind on every outcome, for
// support. `bytes` is never changed.
Status deliver_ticket(std::span<const std::uint8_t> bytes, std::uint64_t ticket_id,
                      const std::optional<std::string>& printer_name,
                      platform::PrintSystem& print_system, const std::filesystem::path& folder,
                      const LogSink& log);

// Removes all but the `keep` newest ticket files (regular files whose names
// start with "ticket_") in `folder`; links and other files stay. Never fails.
void keep_newest_ticket_files(const std::filesystem::path& folder, std::size_t keep);

}  // namespace turnora::printing
