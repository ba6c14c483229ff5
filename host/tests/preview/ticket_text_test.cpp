// Text from the central server is data, never printer commands: a ticket
// composed from fields full of control characters, read back as the printer
// would read it, shows each of them as "?" and holds no command the document
// did not put there itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "preview/escpos_layout.h"
#include "ticket/ticket_document.h"

namespace turnora::preview {
namespace {

// Every C0 control character and DEL, between two letters.
std::string with_controls(const std::string& around) {
    std::string text = around;
    for (int c = 0; c < 0x20; ++c) {
        text.push_back(static_cast<char>(c));
    }
    text.push_back('\x7F');
    return text + around;
}

// All the text the paper shows, its lines joined (a long line wraps).
std::string printed_text(const std::vector<std::uint8_t>& bytes) {
    const TicketLayout layout = interpret_escpos(bytes);
    EXPECT_TRUE(layout.notes.empty())
        << "the reader met something it does not know: " << layout.notes.front().text;
    std::string text;
    for (const Block& block : layout.blocks) {
        if (const auto* line = std::get_if<TextLine>(&block)) {
            for (const TextRun& run : line->runs) {
                text += run.text;
            }
        }
    }
    return text;
}

model::PrintTicketPayload payload(const std::function<std::string(const std::string&)>& field) {
    model::PrintTicketPayload p;
    p.printer_name = field("Caixa");
    p.ticket_id = 5;
    p.ticket_number = 12;
    p.ticket_label = field("A012");
    p.service_name = field("Exames");
    p.service_color = field("#123456");
    p.priority_name = field("Prioritario");
    p.unit_name = field("Centro");
    p.workspace_name = field("Prefeitura");
    p.created_at = field("agora");  // not a time: printed as dashes, never as given
    return p;
}

TEST(TicketText, ControlCharactersInEveryFieldArePrintedAsQuestionMarks) {
    const auto quiet = [](std::string_view) {};
    const auto dirty = ticket::compose_ticket_bytes(payload(with_controls), std::nullopt, quiet);
    const auto clean = ticket::compose_ticket_bytes(
        payload([](const std::string& s) { return s + std::string(33, '?') + s; }), std::nullopt,
        quiet);

    EXPECT_EQ(dirty, clean) << "each control character became exactly one '?'";
    const std::string q(33, '?');
    const std::string text = printed_text(dirty);
    for (const std::string& shown :
         {"Centro" + q + "Centro", "* PRIORITARIO" + q + "PRIORITARIO", "A012" + q + "A012",
          "Exames" + q + "Exames" + " - emitida as --:--"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    }
    // The command bytes are the document's own: as many as in a plain ticket.
    const auto plain = ticket::compose_ticket_bytes(payload([](const std::string& s) { return s; }),
                                                    std::nullopt, quiet);
    for (const int control : {0x1B, 0x1D, 0x10, 0x0A, 0x00}) {
        const auto byte = static_cast<std::uint8_t>(control);
        EXPECT_EQ(std::count(dirty.begin(), dirty.end(), byte),
                  std::count(plain.begin(), plain.end(), byte))
            << "byte " << control;
    }
}

}  // namespace
}  // namespace turnora::preview
