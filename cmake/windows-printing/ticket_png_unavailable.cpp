// The Windows build of turnora-ctl has no cairo and pango to draw with.
#include "preview/ticket_png.h"

namespace turnora::preview {

Result<std::vector<std::uint8_t>> render_ticket_png(const TicketLayout& /*layout*/) {
    return Result<std::vector<std::uint8_t>>::fail(
        "pictures of tickets are drawn by the Linux build of turnora-ctl; write the bytes "
        "(-o TICKET.bin) and draw them there");
}

}  // namespace turnora::preview
