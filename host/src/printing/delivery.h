#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/log.h"
#include "common/result.h"
#include "platform/process.h"
#include "platform/spooler.h"

namespace turnora::printing {

// The texts and fallback commands of one print system. The raw path's
// refusal texts are the refusing call's name followed by " falhou".
struct DeliveryProfile {
    std::string raw_done_line_start;  // followed by the count written and " bytes)"
    std::string open_failed_line;
    // When not empty, logged before open_failed_line with the spooler's reason.
    std::string open_failure_reason_line_start;
    std::string named_fallback_done_line;
    std::string default_fallback_done_line;
    std::string named_fallback_start_failure;   // followed by the system's description
    std::string named_fallback_status_failure;  // followed by the child's error output
    std::string default_fallback_start_failure;
    std::string default_fallback_status_failure;
    // The print command fallback: a printer was named but could not be opened.
    std::function<platform::Command(const std::string& printer, const std::string& file)>
        named_fallback;
    // The fallback when no printer is named.
    std::function<platform::Command(const std::string& file)> default_fallback;
};

// The Windows spooler, `print /D:NAME FILE` and the shell's Print verb.
DeliveryProfile windows_delivery_profile();
// CUPS, `lp -d NAME -o raw FILE` and `lp -o raw FILE` to the default destination.
DeliveryProfile cups_delivery_profile();

// What delivery reaches the world through.
struct DeliveryTools {
    platform::Spooler& spooler;
    platform::ProcessRunner& runner;
    std::filesystem::path temp_dir;
    std::chrono::milliseconds child_bound = platform::default_child_bound;
};

inline constexpr std::string_view spooler_document_title = "Turnora Ticket";

// "ticket_" + decimal id + ".bin"; 4711 gives "ticket_4711.bin".
std::string ticket_file_name(std::uint64_t ticket_id);

// Writes `bytes` to the ticket file in the temporary folder (replacing it),
// then sends them to `printer_name` as a raw spooler document, through the
// print command fallback when that printer cannot be opened, or through the
// default fallback when no printer is named (an empty name is a name). Logs
// each step; fails with one text. The ticket file is left behind on every
// outcome. `bytes` is never changed.
Status deliver_ticket(std::span<const std::uint8_t> bytes, std::uint64_t ticket_id,
                      const std::optional<std::string>& printer_name,
                      const DeliveryProfile& profile, DeliveryTools& tools, const LogSink& log);

}  // namespace turnora::printing
