#include "ticket/ticket_document.h"

#include <string>
#include <string_view>

#include "bridge/quoted_text.h"
#include "ticket/created_at.h"
#include "ticket/escpos.h"
#include "ticket/qrcode.h"
#include "ticket/text_folding.h"
#include "ticket/unicode_case.h"

namespace turnora::ticket {

namespace {

using escpos::Bytes;

void append_text(Bytes& out, std::string_view text) {
    const std::string folded = fold_to_ascii(text);
    out.insert(out.end(), folded.begin(), folded.end());
}

void append_line(Bytes& out, std::string_view text) {
    append_text(out, text);
    escpos::line_feed(out);
}

void append_separator(Bytes& out) {
    out.insert(out.end(), 32, 0x2D);
    escpos::line_feed(out);
}

void append_footer(Bytes& out, const bridge::PrintTicketPayload& payload, const LogSink& log) {
    if (!payload.tracking_url) {
        append_line(out, "Guarde este ticket");
        return;
    }
    const std::string& url = *payload.tracking_url;
    log("[print_ticket] Generating QR code for URL: " + std::string(bridge::logged_part(url)) +
        bridge::truncation_note(url));
    auto qr = qr_raster_block(url);
    if (qr) {
        out.insert(out.end(), qr.value().begin(), qr.value().end());
        log("[print_ticket] QR code data added to print buffer");
    } else {
        log("[print_ticket] Failed to generate QR code: " + qr.error());
    }
    append_line(out, "Escaneie para acompanhar");
    append_line(out, "sua posicao na fila");
}

}  // namespace

bool is_priority_ticket(const bridge::PrintTicketPayload& payload) {
    return to_lower_full(payload.priority_name).find("priorit") != std::string::npos;
}

std::vector<std::uint8_t> compose_ticket_bytes(
    const bridge::PrintTicketPayload& payload,
    const std::optional<std::vector<std::uint8_t>>& logo_block, const LogSink& log) {
    const std::optional<LocalDateTime> issued = parse_created_at(payload.created_at);
    const std::string time = issued ? format_time(*issued) : payload.created_at;
    const std::string date_time = issued ? format_date_time(*issued) : payload.created_at;

    Bytes out;
    out.reserve(256 + (logo_block ? logo_block->size() : 0) + (payload.tracking_url ? 12000 : 0));
    escpos::init(out);
    escpos::align_center(out);
    if (logo_block) {
        out.insert(out.end(), logo_block->begin(), logo_block->end());
        escpos::line_feed(out);
    }
    append_line(out, payload.unit_name);
    append_separator(out);
    escpos::bold(out, true);
    append_line(out, is_priority_ticket(payload) ? "* " + to_upper_full(payload.priority_name)
                                                 : std::string("SENHA"));
    escpos::bold(out, false);
    escpos::size_double(out);
    append_line(out, payload.ticket_label);
    escpos::size_normal(out);
    append_line(out, payload.service_name + " - emitida as " + time);
    append_line(out, "Nº " + std::to_string(payload.ticket_number) + " - " + date_time);
    append_separator(out);
    escpos::line_feed(out);
    append_footer(out, payload, log);
    escpos::line_feed(out);
    escpos::cut(out);
    return out;
}

}  // namespace turnora::ticket
