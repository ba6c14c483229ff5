/*
 * Compares whole tickets, byte for byte, with what the printer should receive. A test starts from
 * base_payload(), changes some fields, and states the expected result as Lines, which
 * ticket_bytes() surrounds with the printer commands; the fixture's build() composes the real
 * ticket and collects its log lines. Tickets with pictures are checked by their beginning, their
 * end or their size, and one in full against a golden file that read_golden() turns into bytes.
 * Working directory, time zone and log belong to the fixture, so each test starts with its own.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/ticket_files.h"
#include "ticket/logo.h"
#include "ticket/ticket_document.h"

namespace turnora::ticket {
namespace {

using Bytes = std::vector<std::uint8_t>;
using model::PrintTicketPayload;

// The pieces are std::string, and a plain literal converts only up to its first NUL. A command
// containing a zero byte must therefore be passed with its length, as in
// std::string("\x1B\x45\x00", 3).
Bytes cat(std::initializer_list<std::string> pieces) {
    Bytes out;
    for (const auto& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

const std::string kSeparator = "--------------------------------\n";

// The lines of a ticket without logo and QR code, as the printer gets them.
struct Lines {
    // The defaults are the ticket that base_payload() gives without a code table, accents already
    // folded, so a case sets only the lines it changes. Each line carries its own line feed.
    std::string unit = "Unidade Centro\n";
    // Stands in place of the priority name unless that name marks a priority; then the name is
    // printed in capitals after "* ".
    std::string headline = "SENHA\n";
    std::string label = "A-007\n";
    std::string service = "Clinica Geral - emitida as 14:05\n";
    std::string number = "No 7 - 01/05/2024 14:05\n";
    std::string footer = "Guarde este ticket\n";
};

// `select`: the code table command right after ESC @, if any.
Bytes ticket_bytes(const Lines& l, const std::string& select = "") {
    // ESC @ resets the printer and ESC a 1 centres. ESC E switches bold on and off around the
    // headline, and ESC ! 0x30 gives the label double height and width until ESC ! 0 ends it. GS V
    // feeds and cuts at the end. The code table has to follow the reset, which would otherwise
    // undo it.
    return cat({"\x1B\x40", select, "\x1B\x61\x01", l.unit, kSeparator, "\x1B\x45\x01", l.headline,
                std::string("\x1B\x45\x00", 3), "\x1B\x21\x30", l.label,
                std::string("\x1B\x21\x00", 3), l.service, l.number, kSeparator, "\n", l.footer,
                "\n", "\x1D\x56\x41\x10"});
}

PrintTicketPayload base_payload() {
    PrintTicketPayload p;
    p.printer_name = "Caixa 1";
    p.ticket_id = 99;
    p.ticket_number = 7;
    p.ticket_label = "A-007";
    p.service_name = "Clínica Geral";
    p.service_color = "#ff0000";
    p.priority_name = "Normal";
    p.unit_name = "Unidade Centro";
    p.workspace_name = "Recepção";
    // Carries no zone, so it is printed as the local time it states, without the seconds.
    p.created_at = "2024-05-01 14:05:09";
    return p;
}

// Tickets are built without a logo unless one is given, in a zone three hours
// behind UTC, with the diagnostic lines collected; a logo file is written to
// an empty working directory.
class TicketDocument : public ::testing::Test {
  protected:
    // Without a code table the text is folded to ASCII. The callback copies every line into log_,
    // because a string_view need not outlive the call, and log_ keeps growing over all builds
    // within one test.
    Bytes build(const PrintTicketPayload& payload,
                const std::optional<Bytes>& logo_block = std::nullopt,
                const std::optional<escpos::CodeTable>& code_table = std::nullopt) {
        return compose_ticket_bytes(
            payload, logo_block, [this](std::string_view line) { log_.emplace_back(line); },
            code_table);
    }

    // Declared before cwd_, whose initialiser uses its path.
    testing::TempDir dir_;
    testing::WorkingDir cwd_{dir_.path()};
    // POSIX zone strings count hours west of Greenwich as positive, so this 3 means UTC-3.
    testing::TimeZone zone_{"<-03>3"};
    std::vector<std::string> log_;
};

// Each case pairs a change to the payload with the matching change to the expected lines, and both
// start afresh, so no case affects the next.
TEST_F(TicketDocument, Variants) {
    const struct {
        const char* name;
        std::function<void(PrintTicketPayload&)> change;
        std::function<void(Lines&)> expect;
    } cases[] = {
        {"plain", [](auto&) {}, [](auto&) {}},
        {"priority", [](auto& p) { p.priority_name = "Prioritário"; },
         [](auto& l) { l.headline = "* PRIORITARIO\n"; }},
        {"priority in capitals", [](auto& p) { p.priority_name = "PRIORITÁRIA"; },
         [](auto& l) { l.headline = "* PRIORITARIA\n"; }},
        {"priority inside a phrase", [](auto& p) { p.priority_name = "Atendimento prioritário"; },
         [](auto& l) { l.headline = "* ATENDIMENTO PRIORITARIO\n"; }},
        {"priority with full upper-casing", [](auto& p) { p.priority_name = "Prioritäre Straße"; },
         [](auto& l) { l.headline = "* PRIORITARE STRASSE\n"; }},
        {"prioridade is not priority", [](auto& p) { p.priority_name = "Prioridade"; },
         [](auto&) {}},
        {"empty priority", [](auto& p) { p.priority_name = ""; }, [](auto&) {}},
        {"zoned time converted", [](auto& p) { p.created_at = "2024-05-01T14:05:09Z"; },
         [](auto& l) {
             // 14:05 UTC is 11:05 in the fixture's zone, in both places where the time appears.
             l.service = "Clinica Geral - emitida as 11:05\n";
             l.number = "No 7 - 01/05/2024 11:05\n";
         }},
        {"unreadable time as dashes", [](auto& p) { p.created_at = "1º de maio, 14:05"; },
         [](auto& l) {
             // A time that can't be read still prints a ticket; dashes keep the shape of the date
             // and the time.
             l.service = "Clinica Geral - emitida as --:--\n";
             l.number = "No 7 - --/--/---- --:--\n";
         }},
        {"empty time", [](auto& p) { p.created_at = ""; },
         [](auto& l) {
             l.service = "Clinica Geral - emitida as --:--\n";
             l.number = "No 7 - --/--/---- --:--\n";
         }},
        {"a megabyte of unit name: three lines", [](auto& p) { p.unit_name.assign(1 << 20, 'U'); },
         [](auto& l) { l.unit = std::string(141, 'U') + "...\n"; }},
        {"long names cut after folding",
         [](auto& p) {
             // The service name is 146 characters after folding, two over the limit of 144, and
             // the label 49, one over its limit of 48. Length is counted on the folded text, where
             // "ção" is three characters.
             p.service_name = std::string(143, 'a') + "ção";
             p.priority_name = "Prioritário " + std::string(200, 'x');
             p.ticket_label = std::string(49, '7');
         },
         [](auto& l) {
             // A cut text keeps room for its three dots: 141 + 3 = 144 for names and 45 + 3 = 48
             // for the label. The " - emitida as" part and the "* " come on top of the limit. In
             // the headline, "PRIORITARIO " takes 12 of the 141, which leaves 129.
             l.service = std::string(141, 'a') + "... - emitida as 14:05\n";
             l.headline = "* PRIORITARIO " + std::string(129, 'X') + "...\n";
             l.label = std::string(45, '7') + "...\n";
         }},
        {"names that fit exactly are whole",
         [](auto& p) {
             // The boundary itself: 144 and 48 characters are printed without dots.
             p.service_name = std::string(144, 's');
             p.ticket_label = std::string(48, '7');
         },
         [](auto& l) {
             l.service = std::string(144, 's') + " - emitida as 14:05\n";
             l.label = std::string(48, '7') + "\n";
         }},
        {"number 0", [](auto& p) { p.ticket_number = 0; },
         [](auto& l) { l.number = "No 0 - 01/05/2024 14:05\n"; }},
        {"largest number", [](auto& p) { p.ticket_number = 18446744073709551615ull; },
         [](auto& l) { l.number = "No 18446744073709551615 - 01/05/2024 14:05\n"; }},
        {"empty unit name", [](auto& p) { p.unit_name = ""; }, [](auto& l) { l.unit = "\n"; }},
        {"accents, emoji and a line break",
         [](auto& p) {
             // The emoji takes four bytes in UTF-8 but becomes a single question mark.
             p.unit_name = "São João 😀";
             p.ticket_label = "Nº\n1";
         },
         [](auto& l) {
             l.unit = "Sao Joao ?\n";
             l.label = "No?1\n";  // a line break is a control character too
         }},
        {"unprinted fields",
         [](auto& p) {
             // None of these reaches the paper, so the bytes must stay the same, even with an
             // ill-formed byte in the workspace name. The number on the ticket is ticket_number,
             // not ticket_id.
             p.service_color = std::nullopt;
             p.workspace_name = "\xFF anything";
             p.printer_name = std::nullopt;
             p.ticket_id = 0;
         },
         [](auto&) {}},
        // Without a code the scanning lines would point at nothing.
        {"address too long for a QR code", [](auto& p) { p.tracking_url = std::string(3000, 'x'); },
         [](auto&) {}},
    };
    for (const auto& c : cases) {
        PrintTicketPayload payload = base_payload();
        c.change(payload);
        Lines lines;
        c.expect(lines);
        EXPECT_EQ(build(payload), ticket_bytes(lines)) << c.name;
    }
    // log_ spans every case of the loop. Two entries in total mean the cases without an address
    // logged nothing, and the last one logged its attempt and then the failure: 3000 bytes exceed
    // the 2331 that the largest code holds.
    EXPECT_TRUE(
        log_.size() == 2 &&
        log_[1] ==
            "[print_ticket] Failed to generate QR code: Erro ao gerar QR code: data too long")
        << "only the QR code failure is logged";
}

// The ticket's own words in each language; the priority name stays as the
// central server gives it. Portuguese, named or not, is the ticket as it has
// always been.
TEST_F(TicketDocument, OwnWordsInTheVisitorsLanguage) {
    // Fields left out of a designated initialiser keep their defaults from Lines, so unit and
    // label are the same in every language. The date stays in day/month order in English too.
    const struct {
        std::optional<VisitorLanguage> language;
        Lines lines;
        const char* scan;  // the two lines under a QR code
    } cases[] = {
        {std::nullopt, {}, "Escaneie para acompanhar\nsua posicao na fila\n"},
        {VisitorLanguage::portuguese, {}, "Escaneie para acompanhar\nsua posicao na fila\n"},
        {VisitorLanguage::spanish,
         {.headline = "TURNO\n",
          .service = "Clinica Geral - emitido a las 14:05\n",
          .number = "No 7 - 01/05/2024 14:05\n",
          .footer = "Guarde este papel\n"},
         "Escanee para seguir\nsu lugar en la fila\n"},
        {VisitorLanguage::english,
         {.headline = "TICKET\n",
          .service = "Clinica Geral - issued at 14:05\n",
          .number = "No. 7 - 01/05/2024 14:05\n",
          .footer = "Keep this ticket\n"},
         "Scan to follow\nyour place in the queue\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? std::string(code_of(*c.language)) : "none");
        PrintTicketPayload payload = base_payload();
        payload.language = c.language;
        EXPECT_EQ(build(payload), ticket_bytes(c.lines));

        // The payload is reused: the priority name set here stays for the build with the tracking
        // address below.
        payload.priority_name = "Atendimento prioritário";
        Lines priority = c.lines;
        priority.headline = "* ATENDIMENTO PRIORITARIO\n";
        EXPECT_EQ(build(payload), ticket_bytes(priority));

        payload.tracking_url = "https://fila.example.com/t/7";
        const Bytes with_code = build(payload);
        // Only the end is compared, since the raster comes before it. With a code, the two
        // scanning lines are the last text before the blank line and the cut.
        const Bytes end = cat({c.scan, "\n", "\x1D\x56\x41\x10"});
        // Keeps the iterator arithmetic below within the ticket.
        ASSERT_GT(with_code.size(), end.size());
        EXPECT_EQ(Bytes(with_code.end() - static_cast<std::ptrdiff_t>(end.size()), with_code.end()),
                  end);
    }
}

// With a code page the printer is told it once, right after ESC @, and every
// character the page holds is its byte there (from the pages' published
// tables); what it does not hold is folded as without one.
TEST_F(TicketDocument, AccentsInEachCodePage) {
    PrintTicketPayload payload = base_payload();
    // The last two letters tell the pages apart: PC850 has ÿ but no euro sign, PC860 has neither
    // and falls back to a plain y and '?', and Windows-1252 has both.
    payload.unit_name = "São João ÿ€";
    payload.service_name = "Emissão";
    payload.priority_name = "Prioritário";
    const struct {
        const char* name;
        escpos::CodeTable table;
        // ESC t with the table's number. PC860 appears under 3 and under 19 with the same text
        // bytes, so the number changes the command alone and the page decides the characters.
        std::string select;
        Lines lines;
    } cases[] = {
        {"PC850, Epson's 2",
         {escpos::CodePage::pc850, 2},
         "\x1B\x74\x02",
         {.unit = "S\xC6o Jo\xC6o \x98?\n",
          .headline = "* PRIORIT\xB5RIO\n",
          .service = "Emiss\xC6o - emitida \x85s 14:05\n",
          .number = "N\xA7 7 - 01/05/2024 14:05\n"}},
        {"PC860, Epson's 3",
         {escpos::CodePage::pc860, 3},
         "\x1B\x74\x03",
         {.unit = "S\x84o Jo\x84o y?\n",
          .headline = "* PRIORIT\x86RIO\n",
          .service = "Emiss\x84o - emitida \x85s 14:05\n",
          .number = "N\xA7 7 - 01/05/2024 14:05\n"}},
        {"PC860 as a printer numbers it otherwise",
         {escpos::CodePage::pc860, 19},
         "\x1B\x74\x13",
         {.unit = "S\x84o Jo\x84o y?\n",
          .headline = "* PRIORIT\x86RIO\n",
          .service = "Emiss\x84o - emitida \x85s 14:05\n",
          .number = "N\xA7 7 - 01/05/2024 14:05\n"}},
        {"WPC1252, Epson's 16",
         {escpos::CodePage::wpc1252, 16},
         "\x1B\x74\x10",
         {.unit = "S\xE3o Jo\xE3o \xFF\x80\n",
          .headline = "* PRIORIT\xC1RIO\n",
          .service = "Emiss\xE3o - emitida \xE0s 14:05\n",
          .number = "N\xBA 7 - 01/05/2024 14:05\n"}},
    };
    for (const auto& c : cases) {
        // The "às" in the service line is expected with its accent here, although Lines has it
        // folded by default: the ticket's own words go through the same page as the payload's.
        EXPECT_EQ(build(payload, std::nullopt, c.table), ticket_bytes(c.lines, c.select)) << c.name;
    }
    // The Spanish words take their accents too; a control character is still '?'.
    payload.language = VisitorLanguage::spanish;
    // Sent as it is, this byte would begin a printer command; it becomes '?' with a code table as
    // well.
    payload.unit_name = "Unidad\x1B";
    const Bytes spanish =
        build(payload, std::nullopt, escpos::CodeTable{escpos::CodePage::pc860, 3});
    EXPECT_EQ(spanish, ticket_bytes({.unit = "Unidad?\n",
                                     .headline = "* PRIORIT\x86RIO\n",
                                     .service = "Emiss\x84o - emitido a las 14:05\n",
                                     .number = "N\xA7 7 - 01/05/2024 14:05\n",
                                     .footer = "Guarde este papel\n"},
                                    "\x1B\x74\x03"));
}

TEST_F(TicketDocument, LogoComesFirstWithItsLineFeed) {
    // One row of 12 black dots gives a block small enough to write out: two bytes a row, one row,
    // 0xFF 0xF0.
    testing::write_png("icons/logo.png", 12, 1, 1, Bytes(12, 0));
    const Bytes bytes = build(base_payload(), logo_block_from_png_file("icons/logo.png").value());
    // Centring appears twice, once from the ticket and once from the logo block's own prefix. The
    // line feed after the dots is added by the ticket, since a logo block ends with its last row.
    const Bytes start = cat({"\x1B\x40", "\x1B\x61\x01", "\x1B\x61\x01",
                             std::string("\x1D\x76\x30\x00\x02\x00\x01\x00", 8), "\xFF\xF0", "\n",
                             "Unidade Centro\n"});
    ASSERT_GT(bytes.size(), start.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start.size())),
              start);
}

// Reads a reviewed golden ticket. Each line holds hex bytes ("1B 40"), quoted
// text ("Unidade") or, between bars, one raster row drawn with '#' (black) and
// '.' (white), padded with white to whole bytes, and " xN" after the closing
// bar repeating the row N times. Elsewhere '#' starts a comment.
Bytes read_golden(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        // The empty result also makes the comparison in the calling test fail.
        ADD_FAILURE() << "missing golden file " << path;
        return {};
    }
    Bytes out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '|') {
            const std::size_t end = line.find('|', 1);
            Bytes row;
            std::uint8_t byte = 0;
            int used = 0;
            for (std::size_t i = 1; i < end; ++i) {
                // Shifts dots in from the right, so the first one ends up as the highest bit, as
                // in the printer's raster format.
                byte = static_cast<std::uint8_t>(byte << 1 | (line[i] == '#' ? 1 : 0));
                if (++used == 8) {
                    row.push_back(byte);
                    byte = 0;
                    used = 0;
                }
            }
            if (used > 0) {
                // Moves a partial byte up against the left edge: "##." leaves binary 110 after
                // three dots, and shifted by 5 that is 0xC0.
                row.push_back(static_cast<std::uint8_t>(byte << (8 - used)));
            }
            // The search starts at the closing bar, so " x3" after it gives 3 and a line without a
            // count gives one row.
            const std::size_t times = line.find('x', end);
            const int count = times == std::string::npos ? 1 : std::stoi(line.substr(times + 1));
            for (int n = 0; n < count; ++n) {
                out.insert(out.end(), row.begin(), row.end());
            }
            // A raster row is finished here; falling through would take its '#' for the start of a
            // comment.
            continue;
        }
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '#') {
                break;
            }
            if (c == '"') {
                const std::size_t close = line.find('"', i + 1);
                // Copies the text between the quotes as it stands, so '#' and hex digits have no
                // meaning there. There is no escape for a quote inside the text.
                out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           line.begin() + static_cast<std::ptrdiff_t>(close));
                i = close + 1;
            } else if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
                // Always takes two digits, so "1B" is 27. Letters from a to f count as hex
                // wherever they stand outside quotes, which means that remarks in a golden file
                // must come after a '#'.
                out.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return out;
}

TEST_F(TicketDocument, GoldenTicket) {
    PrintTicketPayload payload = base_payload();
    payload.unit_name = "Unidade São João";
    payload.priority_name = "Atendimento prioritário";
    payload.ticket_label = "P-042";
    payload.ticket_number = 42;
    // The offset equals the fixture's zone, so conversion leaves the clock at 14:05; the fraction
    // of a second must be accepted too.
    payload.created_at = "2024-05-01T14:05:09.250-03:00";
    payload.tracking_url = "https://fila.example.com/t/42";

    const Bytes bytes = build(payload);
    const Bytes golden = read_golden(std::filesystem::path(TICKET_GOLDEN_DIR) / "ticket.txt");
    // Compared first, so a mismatch reports two readable numbers; the full comparison below is
    // wrapped in EXPECT_TRUE to keep thousands of bytes out of the output.
    EXPECT_EQ(bytes.size(), golden.size());
    EXPECT_TRUE(bytes == golden) << "the ticket differs from golden/ticket.txt";
    // Both lines are expected in this order, with the address in full because it is short.
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "[print_ticket] Generating QR code for URL: https://fila.example.com/t/42",
                        "[print_ticket] QR code data added to print buffer"}));
}

// Every part is bounded, so the longest ticket a central server can cause is
// a few dozen centimetres: the longest texts, the largest QR code and the
// tallest logo.
TEST_F(TicketDocument, TheLongestTicketStaysShort) {
    PrintTicketPayload payload = base_payload();
    payload.unit_name.assign(1 << 20, 'U');
    payload.service_name.assign(1 << 20, 'S');
    payload.priority_name = "prioritário" + std::string(1 << 20, 'P');
    payload.ticket_label.assign(1 << 20, 'L');
    payload.tracking_url = std::string(2300, 'x');  // near version 40's limit
    // Black throughout, so trimming keeps all 20000 rows and the height limit has to act: the
    // picture is scaled down to 240 rows.
    const GreyImage tall_logo{200, 20000, Bytes(200 * 20000, 0)};
    const auto logo = logo_block_from_image(tall_logo);
    ASSERT_TRUE(logo);
    const Bytes ticket = build(payload, logo);
    // The code is by far the largest part: version 40 takes 70 bytes by 555 rows, or 38850 bytes.
    // The megabyte texts shrink to at most 144 characters each, plus the fixed words.
    EXPECT_LT(ticket.size(), 64U * 1024U);
    EXPECT_EQ(log_.size(), 2U) << "the QR code was made";
}

TEST_F(TicketDocument, LogsALongTrackingAddressCutShort) {
    PrintTicketPayload payload = base_payload();
    payload.tracking_url = "https://fila.example.com/t/" + std::string(100'000, 'x');
    // The returned ticket doesn't matter here. The address is logged before encoding is tried, so
    // the line is there although this text is far too long for a code.
    build(payload);
    ASSERT_FALSE(log_.empty());
    // The log keeps the first 256 bytes of the address: 27 of the prefix and 229 times 'x'. The
    // note gives the full length, 27 + 100000.
    EXPECT_EQ(log_.front(),
              "[print_ticket] Generating QR code for URL: https://fila.example.com/t/" +
                  std::string(256 - 27, 'x') + "…(truncated, 100027 bytes)");
}

}  // namespace
}  // namespace turnora::ticket
