#include "ticket/ticket_words.h"

namespace turnora::ticket {

namespace {

// Brazilian Portuguese, the kiosk's own; folded to ASCII they are the bytes
// the ticket has always had.
constexpr TicketWords kPortuguese{
    .headline = "SENHA",
    .issued_at = " - emitida às ",
    .number = "Nº ",
    .scan_to_follow = "Escaneie para acompanhar",
    .your_place = "sua posição na fila",
    .keep_ticket = "Guarde este ticket",
};

constexpr TicketWords kSpanish{
    .headline = "TURNO",
    .issued_at = " - emitido a las ",
    .number = "Nº ",
    .scan_to_follow = "Escanee para seguir",
    .your_place = "su lugar en la fila",
    .keep_ticket = "Guarde este papel",
};

constexpr TicketWords kEnglish{
    .headline = "TICKET",
    .issued_at = " - issued at ",
    .number = "No. ",
    .scan_to_follow = "Scan to follow",
    .your_place = "your place in the queue",
    .keep_ticket = "Keep this ticket",
};

}  // namespace

const TicketWords& ticket_words(VisitorLanguage language) {
    switch (language) {
        case VisitorLanguage::portuguese:
            return kPortuguese;
        case VisitorLanguage::spanish:
            return kSpanish;
        case VisitorLanguage::english:
            return kEnglish;
    }
    return kPortuguese;  // unreachable: every language is named above
}

}  // namespace turnora::ticket
