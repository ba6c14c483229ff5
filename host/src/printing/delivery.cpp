#include "printing/delivery.h"

#include "platform/files.h"

namespace turnora::printing {

namespace {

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

Status deliver_ticket(std::span<const std::uint8_t> bytes, std::uint64_t ticket_id,
                      const std::optional<std::string>& printer_name,
                      platform::PrintSystem& print_system, const std::filesystem::path& folder,
                      const LogSink& log) {
    const std::filesystem::path file = folder / ticket_file_name(ticket_id);
    if (const Status written = platform::write_whole_file(file, bytes); !written) {
        return Status::fail("Erro ao escrever arquivo temporário: " + written.error());
    }
    log("[print_ticket] wrote temp file: \"" + doubled_backslashes(platform::path_text(file)) +
        "\"");
    return print_system.print_raw(printer_name, {ticket_document_title, bytes, file}, log);
}

}  // namespace turnora::printing
