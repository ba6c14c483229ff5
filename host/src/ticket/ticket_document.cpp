#include "ticket/ticket_document.h"

#include <string>
#include <string_view>

#include "common/quoted_text.h"
#include "ticket/created_at.h"
#include "ticket/escpos.h"
#include "ticket/qrcode.h"
#include "ticket/text_folding.h"
#include "ticket/ticket_words.h"
#include "ticket/unicode_case.h"

namespace turnora::ticket {

namespace {

using command::Bytes;

// A line of the normal font holds 48 characters; one of double size, 24.
constexpr std::size_t kLineColumns = 48;
// The most characters of the names a ticket prints (three lines each) and of
// its label (two lines of double size): a text of any size from the central
// server makes a ticket of a few centimetres, never metres of paper.
constexpr std::size_t kMostNameChars = 3 * kLineColumns;
constexpr std::size_t kMostLabelChars = kLineColumns;
constexpr std::string_view kCutMark = "...";

// What the issue time reads as when the central server's text cannot be read.
constexpr std::string_view kUnreadableTime = "--:--";
constexpr std::string_view kUnreadableDateTime = "--/--/---- --:--";

// How the texts of one ticket become the printer's bytes.
class TextEncoder {
  public:
    explicit TextEncoder(const std::optional<escpos::CodeTable>& table)
        : page_(table ? std::optional(table->page) : std::nullopt) {}

    // `text` as the printer's bytes, one a character, cut to at most `most`
    // characters (the last three of them "...") when longer.
    [[nodiscard]] std::string printable(std::string_view text, std::size_t most) const {
        std::string encoded = encode_for_printer(text, page_);
        if (encoded.size() > most) {
            encoded.resize(most - kCutMark.size());
            encoded += kCutMark;
        }
        return encoded;
    }
    // A short text of the ticket's own.
    [[nodiscard]] std::string printable(std::string_view text) const {
        return encode_for_printer(text, page_);
    }

  private:
    std::optional<escpos::CodePage> page_;
};

void append_line(Bytes& out, std::string_view printed) {
    out.insert(out.end(), printed.begin(), printed.end());
    command::line_feed(out);
}

void append_separator(Bytes& out) {
    out.insert(out.end(), 32, 0x2D);
    command::line_feed(out);
}

// The QR code of the tracking address with the lines that tell what it is
// for; without a code (no address, or one too long for a code), the line
// that asks the visitor to keep the ticket.
void append_footer(Bytes& out, const model::PrintTicketPayload& payload, const TicketWords& words,
                   const TextEncoder& text, const LogSink& log) {
    if (payload.tracking_url) {
        const std::string& url = *payload.tracking_url;
        log("[print_ticket] Generating QR code for URL: " + std::string(logged_part(url)) +
            truncation_note(url));
        auto qr = qr_raster_block(url);
        if (qr) {
            out.insert(out.end(), qr.value().begin(), qr.value().end());
            log("[print_ticket] QR code data added to print buffer");
            append_line(out, text.printable(words.scan_to_follow));
            append_line(out, text.printable(words.your_place));
            return;
        }
        log.warning("[print_ticket] Failed to generate QR code: " + qr.error());
    }
    append_line(out, text.printable(words.keep_ticket));
}

}  // namespace

bool is_priority_ticket(const model::PrintTicketPayload& payload) {
    return to_lower_full(payload.priority_name).find("priorit") != std::string::npos;
}

std::vector<std::uint8_t> compose_ticket_bytes(
    const model::PrintTicketPayload& payload,
    const std::optional<std::vector<std::uint8_t>>& logo_block, const LogSink& log,
    const std::optional<escpos::CodeTable>& code_table) {
    const TicketWords& words = ticket_words(payload.language.value_or(VisitorLanguage::portuguese));
    const TextEncoder text(code_table);
    const std::optional<LocalDateTime> issued = parse_created_at(payload.created_at);
    const std::string time = issued ? format_time(*issued) : std::string(kUnreadableTime);
    const std::string date_time =
        issued ? format_date_time(*issued) : std::string(kUnreadableDateTime);

    Bytes out;
    out.reserve(256 + (logo_block ? logo_block->size() : 0) + (payload.tracking_url ? 12000 : 0));
    command::init(out);
    if (code_table) {
        command::code_table(out, code_table->number);
    }
    command::align_center(out);
    if (logo_block) {
        out.insert(out.end(), logo_block->begin(), logo_block->end());
        command::line_feed(out);
    }
    append_line(out, text.printable(payload.unit_name, kMostNameChars));
    append_separator(out);
    command::bold(out, true);
    append_line(out,
                is_priority_ticket(payload)
                    ? "* " + text.printable(to_upper_full(payload.priority_name), kMostNameChars)
                    : text.printable(words.headline));
    command::bold(out, false);
    command::size_double(out);
    append_line(out, text.printable(payload.ticket_label, kMostLabelChars));
    command::size_normal(out);
    append_line(out, text.printable(payload.service_name, kMostNameChars) +
                         text.printable(std::string(words.issued_at) + time, kLineColumns));
    append_line(out, text.printable(std::string(words.number) +
                                        std::to_string(payload.ticket_number) + " - " + date_time,
                                    kLineColumns));
    append_separator(out);
    command::line_feed(out);
    append_footer(out, payload, words, text, log);
    command::line_feed(out);
    command::cut(out);
    return out;
}

}  // namespace turnora::ticket
