/*
 * Stores a ticket on disk and then hands it to the print system. The file comes first because the
 * print job carries its path along with the bytes. Old files are pruned before printing, so the
 * folder stays bounded even when printing fails.
 */
#include "printing/delivery.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"

namespace turnora::printing {

namespace {

// Used for the quoted path in the log: C:\t becomes C:\\t. Other characters, quotes included, pass
// unchanged.
std::string doubled_backslashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out.push_back(c);
        if (c == '\\') {
            out.push_back('\\');
        }
    }
    return out;
}

}  // namespace

std::string ticket_file_name(std::uint64_t ticket_id) {
    return "ticket_" + std::to_string(ticket_id) + ".bin";
}

void keep_newest_ticket_files(const std::filesystem::path& folder, std::size_t keep) {
    struct Found {
        std::filesystem::file_time_type written;
        std::filesystem::path path;
    };
    std::vector<Found> tickets;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (entry.path().filename().string().starts_with("ticket_") &&
            entry.symlink_status(ignored).type() == std::filesystem::file_type::regular) {
            // If the time cannot be read it becomes the earliest possible one, and the file is
            // among the first to go.
            tickets.push_back({entry.last_write_time(ignored), entry.path()});
        }
    }
    if (tickets.size() <= keep) {
        return;
    }
    // Newest first; among files written in the same instant, the later name.
    std::sort(tickets.begin(), tickets.end(), [](const Found& a, const Found& b) {
        // Names compare as text, so "ticket_9.bin" counts as later than "ticket_10.bin".
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    for (std::size_t i = keep; i < tickets.size(); ++i) {
        std::error_code ignored;
        // A file that cannot be removed is passed over and comes up again at the next delivery.
        std::filesystem::remove(tickets[i].path, ignored);
    }
}

Status deliver_ticket(std::span<const std::uint8_t> bytes, std::uint64_t ticket_id,
                      const std::optional<std::string>& printer_name,
                      platform::PrintSystem& print_system, const std::filesystem::path& folder,
                      const LogSink& log) {
    const Result<std::filesystem::path> file =
        platform::write_private_file(folder, ticket_file_name(ticket_id), bytes);
    if (!file) {
        return Status::fail("Erro ao escrever arquivo temporário: " + file.error());
    }
    log("[print_ticket] wrote temp file: \"" +
        doubled_backslashes(platform::path_text(file.value())) + "\"");
    keep_newest_ticket_files(folder, kept_ticket_files);
    return print_system.print_raw(printer_name, {ticket_document_title, bytes, file.value()}, log);
}

}  // namespace turnora::printing
