#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "escpos/code_pages.h"

namespace turnora::preview {

// The receipt printer the kiosk drives: 80 mm paper at 203 dpi, Font A.
inline constexpr int kPrintableDots = 576;
inline constexpr int kFontWidthDots = 12;
inline constexpr int kFontHeightDots = 24;
// ESC 2's default line spacing, 1/6 inch.
inline constexpr int kLineSpacingDots = 34;

enum class Alignment { left, centre, right };

struct TextStyle {
    bool bold = false;
    bool underline = false;
    int width_scale = 1;   // 1..8
    int height_scale = 1;  // 1..8

    bool operator==(const TextStyle&) const = default;
};

// Printed characters in one style, as UTF-8: printable ASCII, and the
// characters of the selected code page. One character takes one cell.
struct TextRun {
    std::string text;
    TextStyle style;

    bool operator==(const TextRun&) const = default;
};

// One printed line, as wide as the paper at most. A line without runs is an
// empty line feed.
struct TextLine {
    std::vector<TextRun> runs;
    Alignment alignment = Alignment::left;

    // Width in dots and height of the tallest character in dots (0 when empty).
    [[nodiscard]] int width_dots() const;
    [[nodiscard]] int height_dots() const;

    bool operator==(const TextLine&) const = default;
};

// A GS v 0 bit image: `row_bytes` × `height` bytes, bit 7 the leftmost dot, a
// set bit a black dot. Each dot is printed `scale_x` × `scale_y` dots large.
// The reader keeps only the columns that land on the paper, so `row_bytes` is
// at most the printable width's bytes.
struct RasterImage {
    int row_bytes = 0;
    int height = 0;
    int scale_x = 1;
    int scale_y = 1;
    Alignment alignment = Alignment::left;
    std::vector<std::uint8_t> bits;

    [[nodiscard]] int width_dots() const { return row_bytes * 8; }
    // x in 0..width_dots()-1, y in 0..height-1.
    [[nodiscard]] bool dot(int x, int y) const;

    bool operator==(const RasterImage&) const = default;
};

// Paper moved forward without printing.
struct Feed {
    int dots = 0;

    bool operator==(const Feed&) const = default;
};

// The paper fed `feed_dots` past the cutting position, then cut.
struct Cut {
    bool partial = false;
    int feed_dots = 0;

    bool operator==(const Cut&) const = default;
};

using Block = std::variant<TextLine, RasterImage, Feed, Cut>;

// Something in the stream the preview could not show as the printer would.
struct Note {
    std::size_t offset = 0;
    std::string text;
};

// The paper a block takes, in dots: a text line its line spacing or its
// tallest character, an image its printed height, a feed or a cut the dots it
// feeds.
std::int64_t paper_dots(const Block& block);

// The most paper a preview shows: no picture is taller (cairo's limit).
inline constexpr std::int64_t kMaxPaperDots = 32767;
// The most blocks a layout holds; more than the paper above fits but for
// images of a few rows each.
inline constexpr std::size_t kMaxBlocks = 8192;

struct TicketLayout {
    std::vector<Block> blocks;
    std::vector<Note> notes;  // at most 51: the first 50 and a count of the rest
    // Set when reading stopped before the end because the paper grew past
    // kMaxPaperDots or the blocks past kMaxBlocks; says so and where.
    std::optional<std::string> stopped = std::nullopt;
};

// Reads a receipt-printer byte stream into what the paper shows. Takes any
// bytes: commands it does not know are skipped with a note, truncated commands
// end the stream with a note, and nothing is read past the end. Text is
// wrapped at the printable width as the printer wraps it. Bytes from 80h up
// are read in the code table ESC t selected: `kiosk_table`'s page under its
// number, the code pages under Epson's numbers (escpos::kCodePages); with
// none selected (or one the preview does not know), they show as '?' with a
// note.
//
// Bounds, whatever the bytes: reading stops (see `stopped`) as soon as the
// next block would pass kMaxPaperDots of paper or kMaxBlocks blocks, so a few
// bytes that feed a great deal of paper (`ESC d 255`, `ESC J 255`) end it
// early. The layout then holds at most kMaxPaperDots × 72 bytes of image dots
// (2.3 MiB), kMaxBlocks blocks and 51 notes of at most a few hundred bytes
// each: a few MiB in all. Time is linear in the bytes read, with no more than
// a few hundred nanoseconds a byte.
TicketLayout interpret_escpos(std::span<const std::uint8_t> bytes,
                              const std::optional<escpos::CodeTable>& kiosk_table = std::nullopt);

// What the paper shows, as UTF-8 text: each printed line as one line (its
// characters only: no styles, no alignment), each image as "[image W x H]"
// in dots, each cut as "[cut]"; feeds leave nothing. For people and tests
// that read a ticket rather than look at it.
std::string layout_text(const TicketLayout& layout);

}  // namespace turnora::preview
