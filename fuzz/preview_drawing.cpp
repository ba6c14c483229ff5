// Any bytes read and drawn as the ticket preview: a PNG of the paper's width
// no taller than a picture can be, or a refusal that says why.
#include <cstdint>
#include <string>

#include "preview/escpos_layout.h"
#include "preview/ticket_png.h"
#include "promise.h"

namespace {

// The picture's size from its PNG header (IHDR follows the 8-byte signature).
std::uint32_t be32(const std::vector<std::uint8_t>& png, std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
           (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace turnora::preview;
    using turnora::fuzz::promise;
    const TicketLayout layout = interpret_escpos(turnora::fuzz::as_bytes(data, size));
    // Drawing a tall picture takes long and teaches the fuzzer little: the
    // height check itself is reached through the reader's own bound.
    std::int64_t paper = 0;
    for (const Block& block : layout.blocks) {
        paper += paper_dots(block);
    }
    if (paper > 4000 && !layout.stopped) {
        return 0;
    }
    const auto png = render_ticket_png(layout);
    if (!png.is_ok()) {
        promise(!png.error().empty(), "a refusal says why");
        promise(layout.stopped.has_value() ||
                    png.error().find("a picture holds at most") != std::string::npos,
                "only a stopped reading or a too-tall ticket is refused");
        return 0;
    }
    const std::vector<std::uint8_t>& bytes = png.value();
    promise(bytes.size() > 24 && bytes[0] == 0x89 && bytes[1] == 'P', "a PNG");
    promise(be32(bytes, 16) == static_cast<std::uint32_t>(kPictureWidth), "the paper's width");
    promise(be32(bytes, 20) <= static_cast<std::uint32_t>(kMaxPictureHeight),
            "no taller than a picture can be");
    return 0;
}
