// Any bytes through the ticket preview's reader: lines of printable
// characters no wider than the paper, images as wide as their bytes and kept to the paper, the
// paper and the notes within their bounds.
#include <cstdint>

#include "common/utf8.h"
#include "preview/escpos_layout.h"
#include "promise.h"

// Reads the whole input into a layout once, then walks its blocks, checking each by its kind while
// adding up the paper they use. The total and the notes are checked after the walk.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace turnora::preview;
    using turnora::fuzz::promise;
    const TicketLayout layout = interpret_escpos(turnora::fuzz::as_bytes(data, size));
    promise(layout.blocks.size() <= kMaxBlocks, "at most kMaxBlocks blocks");
    promise(layout.notes.size() <= 51, "at most 51 notes");
    // Kept in 64 bits so that the sum over many blocks can pass the limit and still be compared
    // with it.
    std::int64_t paper = 0;
    for (const Block& block : layout.blocks) {
        paper += paper_dots(block);
        // Kinds not named in this chain, such as Cut, add to the paper but have no promise of
        // their own.
        if (const auto* line = std::get_if<TextLine>(&block)) {
            promise(line->width_dots() <= kPrintableDots, "a line is no wider than the paper");
            for (const TextRun& run : line->runs) {
                promise(!run.text.empty(), "a run holds text");
                bool printable = true;
                turnora::utf8::for_each_code_point(run.text, [&printable](char32_t c) {
                    // Refuses the control characters below 0x20, DEL, and 0x80 to 0x9F: ESC (0x1B)
                    // fails, while 0xA0 and é (0xE9) pass.
                    printable = printable && c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
                });
                promise(printable && turnora::utf8::make_valid(run.text) == run.text,
                        "a run holds printable characters as UTF-8");
            }
        } else if (const auto* image = std::get_if<RasterImage>(&block)) {
            promise(image->height > 0 && image->row_bytes > 0, "an image has dots");
            // Rows are stored whole and without gaps: 3 bytes a row by 24 rows must give exactly
            // 72 bytes.
            promise(
                image->bits.size() == static_cast<std::size_t>(image->row_bytes) * image->height,
                "an image holds its bytes");
            // The limit applies after scaling: 200 dots at scale_x 2 count as 400.
            promise(image->width_dots() * image->scale_x <= kPrintableDots,
                    "an image is kept to the paper");
        } else if (const auto* feed = std::get_if<Feed>(&block)) {
            promise(feed->dots > 0, "a feed moves the paper");
        }
    }
    promise(paper <= kMaxPaperDots, "the paper is within kMaxPaperDots");
    for (const Note& note : layout.notes) {
        // An offset equal to size, just past the last byte, is allowed; for an empty input only 0
        // passes.
        promise(note.offset <= size, "a note points into the stream");
        promise(note.text.size() < 400, "a note is short");
    }
    return 0;
}
