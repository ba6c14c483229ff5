/*
 * Replays an ESC/POS byte stream as a receipt printer would and records text lines, images, feeds
 * and cuts, with notes on what could not be shown. A single pass sorts bytes into text, control
 * bytes and commands, whose handlers share the style, the position and a pending line. That line
 * becomes a block on a line feed, when it is full, or before an image or cut. Blocks are checked
 * against limits on paper length and number; exceeding one records a reason, which ends the loop.
 * The remaining functions measure blocks and turn a layout into plain text.
 */
#include "preview/escpos_layout.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/utf8.h"
#include "escpos/commands.h"

namespace turnora::preview {

namespace {

namespace words = escpos;

// A long run of unknown bytes should not bury the first, telling notes.
constexpr std::size_t kMaxNotes = 50;
// A command's bytes in a note: enough to recognise it, not its whole payload.
constexpr std::size_t kMaxNotedBytes = 16;
// The bytes of one printable row: 576 dots.
constexpr int kPrintableRowBytes = kPrintableDots / 8;

// Two hex digits a byte, parted by spaces; 20 bytes give the first 16 and then " … (20 bytes)".
// The count is that of the span handed in, which for a truncated command runs to the end of the
// input.
std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (const std::uint8_t b : bytes.first(std::min(bytes.size(), kMaxNotedBytes))) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X", static_cast<unsigned>(b));
        if (!out.empty()) {
            out += ' ';
        }
        out += cell;
    }
    if (bytes.size() > kMaxNotedBytes) {
        out += " … (" + std::to_string(bytes.size()) + " bytes)";
    }
    return out;
}

// Parameter bytes of a command the preview does not draw but must step over,
// so that its parameters are not read as text.
std::optional<std::size_t> parameter_count(std::uint8_t introducer, std::uint8_t code) {
    const auto command = words::find_command(introducer, code);
    if (!command || command->parameters == words::kVariableLength) {
        return std::nullopt;
    }
    return command->parameters;
}

// Accepts the number itself or its ASCII digit, so 1 and '1' both centre. `valid` tells a real
// left from the left returned for an unknown value, which the caller must not apply.
Alignment alignment_from(std::uint8_t n, bool& valid) {
    valid = true;
    switch (n) {
        case words::justification::left:
        case '0' + words::justification::left:
            return Alignment::left;
        case words::justification::centre:
        case '0' + words::justification::centre:
            return Alignment::centre;
        case words::justification::right:
        case '0' + words::justification::right:
            return Alignment::right;
        default:
            valid = false;
            return Alignment::left;
    }
}

// `run` moves the layout out, so an instance serves for one run. The command handlers return false
// when the input ends inside a command; a size limit is signalled through `layout_.stopped`
// instead, and they may then still return true.
class Interpreter {
  public:
    Interpreter(std::span<const std::uint8_t> bytes, const std::optional<escpos::CodeTable>& known)
        : bytes_(bytes), known_table_(known) {}

    TicketLayout run() {
        while (pos_ < bytes_.size() && !layout_.stopped) {
            // Taken before the byte is consumed, so that notes and the stop message point at the
            // first byte of a command.
            const std::size_t start = pos_;
            const std::uint8_t byte = bytes_[pos_++];
            if (byte >= words::kFirstText && byte < words::kDelete) {
                put_char(start, byte);
            } else if (byte >= words::kFirstCodeTableByte) {
                put_char(start, from_code_table(start, byte));
            } else if (byte == words::kLineFeed) {
                // The result can be ignored: a refused line sets `layout_.stopped`, which the loop
                // condition tests.
                end_line(start);
            } else if (byte == words::kCarriageReturn) {
                // With automatic line feed off, as shipped, the printer ignores CR.
            } else if (byte == words::kEsc) {
                if (!esc(start)) {
                    break;
                }
            } else if (byte == words::kGs) {
                if (!gs(start)) {
                    break;
                }
            } else if (byte == words::kFs) {
                if (!skip_parameters(start, 1, "FS command")) {
                    break;
                }
            } else {
                note(start, [&] { return "control byte " + hex_bytes({&byte, 1}) + " skipped"; });
            }
        }
        // Waiting text is shown even when the last command was cut short. After a limit has
        // stopped the reading, nothing more is added.
        if (!line_.runs.empty() && !layout_.stopped) {
            note(bytes_.size(), [] {
                return "the last line has no line feed; the printer holds it until one arrives";
            });
            end_line(bytes_.size());
        }
        // Pushed directly, because `note` would count it as dropped too: of 60 notes raised, 50
        // are kept and a 51st entry says 10.
        if (dropped_notes_ > 0) {
            layout_.notes.push_back(
                {bytes_.size(), std::to_string(dropped_notes_) + " further notes left out"});
        }
        return std::move(layout_);
    }

  private:
    // `text` makes the note's text; it is not called once the notes are full,
    // so a stream of unknown bytes costs no text at all.
    template <typename MakeText>
    void note(std::size_t offset, MakeText&& text) {
        if (layout_.notes.size() < kMaxNotes) {
            layout_.notes.push_back({offset, std::forward<MakeText>(text)()});
        } else {
            ++dropped_notes_;
        }
    }

    // Whether `dots` more paper and one more block still fit; when not,
    // reading stops at the command that starts at `offset`.
    bool fits(std::int64_t dots, std::size_t offset) {
        // The first reason to stop stays; a later call does not overwrite its byte offset.
        if (layout_.stopped) {
            return false;
        }
        // A ticket that comes to exactly the limit still fits.
        if (paper_ + dots > kMaxPaperDots) {
            layout_.stopped = "the ticket is longer than a preview can show (more than " +
                              std::to_string(kMaxPaperDots) +
                              " dots of paper); reading stopped at byte " + std::to_string(offset) +
                              " of " + std::to_string(bytes_.size());
            return false;
        }
        if (layout_.blocks.size() >= kMaxBlocks) {
            layout_.stopped =
                "the ticket has more lines, images, feeds and cuts than a preview "
                "shows (" +
                std::to_string(kMaxBlocks) + "); reading stopped at byte " +
                std::to_string(offset) + " of " + std::to_string(bytes_.size());
            return false;
        }
        return true;
    }

    // Blocks enter the layout only here, which keeps `paper_` equal to the sum of their heights.
    // The height is taken before the block is moved away. A refused block is dropped, and `fits`
    // has then set the reason to stop.
    bool add_block(Block block, std::size_t offset) {
        const std::int64_t dots = paper_dots(block);
        if (!fits(dots, offset)) {
            return false;
        }
        paper_ += dots;
        layout_.blocks.push_back(std::move(block));
        return true;
    }

    // `pos_` never passes the end, so the subtraction cannot wrap, whereas `pos_ + count` could
    // for a huge count.
    [[nodiscard]] bool has(std::size_t count) const { return bytes_.size() - pos_ >= count; }

    // Does no check of its own: callers must have made sure with `has` that a byte is left.
    std::uint8_t take() { return bytes_[pos_++]; }

    // Moves to the end so that the remains of the command are not read as text.
    void truncated(std::size_t start) {
        note(start, [&] {
            return "command " + hex_bytes(bytes_.subspan(start)) + " cut short by the end";
        });
        pos_ = bytes_.size();
    }

    // `count` covers what follows the bytes already taken. The note quotes from `start`, so it
    // shows the introducer and the code as well.
    bool skip_parameters(std::size_t start, std::size_t count, std::string_view what) {
        if (!has(count)) {
            truncated(start);
            return false;
        }
        pos_ += count;
        note(start, [&] {
            return std::string(what) + " " + hex_bytes(bytes_.subspan(start, pos_ - start)) +
                   " is not shown in the preview";
        });
        return true;
    }

    // The character a byte from 80h up prints in the selected code table; '?'
    // (with a note) where the preview does not know the table or the table
    // has no character for the byte.
    char32_t from_code_table(std::size_t start, std::uint8_t byte) {
        // Before an ESC t, or after ESC @, such bytes raise a note one by one; under an unknown
        // table they stay silent.
        if (!code_page_) {
            if (unknown_table_) {
                return '?';  // its ESC t said so once
            }
            note(start, [&] {
                return "byte " + hex_bytes({&byte, 1}) +
                       " is outside 7-bit ASCII; its glyph depends on the printer's "
                       "code page and is shown as ?";
            });
            return '?';
        }
        if (const auto character = escpos::decode(*code_page_, byte)) {
            return *character;
        }
        note(start, [&] {
            return "byte " + hex_bytes({&byte, 1}) + " has no character in code page " +
                   std::string(escpos::info(*code_page_).name) + "; shown as ?";
        });
        return '?';
    }

    // The code page ESC t `number` selects: the kiosk's own number for its
    // code page first, then Epson's numbers.
    [[nodiscard]] std::optional<escpos::CodePage> code_page_numbered(std::uint8_t number) const {
        // Tested first so that the kiosk's number wins where Epson's list gives the same number to
        // another page.
        if (known_table_ && known_table_->number == number) {
            return known_table_->page;
        }
        for (const escpos::CodePageInfo& each : escpos::kCodePages) {
            if (each.epson_number == number) {
                return each.page;
            }
        }
        return std::nullopt;
    }

    void put_char(std::size_t start, char32_t c) {
        // A character that does not fit goes whole onto a new line: 564 dots and a 24-dot
        // character make 588, more than 576, so the line is ended first. If that line is refused,
        // the character is dropped, since reading stops.
        const int width = kFontWidthDots * style_.width_scale;
        if (line_width_ + width > kPrintableDots && !end_line(start)) {
            return;
        }
        // The first character fixes the alignment, so an ESC a in the middle of a line affects the
        // lines after it.
        if (line_.runs.empty()) {
            line_.alignment = alignment_;
        }
        // Neighbouring characters of one style share a run; a change of style opens a new one,
        // which gets its first character at once.
        if (line_.runs.empty() || line_.runs.back().style != style_) {
            line_.runs.push_back({"", style_});
        }
        utf8::append(line_.runs.back().text, c);
        line_width_ += width;
    }

    // Also called with nothing waiting: an empty line is a block of its own. It had no first
    // character to fix its alignment, so that is set here.
    bool end_line(std::size_t start) {
        if (line_.runs.empty()) {
            line_.alignment = alignment_;
        }
        if (!add_block(std::move(line_), start)) {
            return false;
        }
        line_ = TextLine{};
        line_width_ = 0;
        return true;
    }

    // Commands that print an image or cut work at the start of a line; text
    // still waiting is printed first.
    bool flush_text(std::size_t start) { return line_.runs.empty() || end_line(start); }

    // Returns false only for a command cut short. An unknown command is noted, and reading goes on
    // right after its code byte, so any parameters it has are read as ordinary input.
    bool esc(std::size_t start) {
        if (!has(1)) {
            truncated(start);
            return false;
        }
        const std::uint8_t command = take();
        switch (command) {
            case words::kInitialize.code:
                if (!line_.runs.empty()) {
                    note(start, [] { return "ESC @ discards text that was not yet printed"; });
                }
                // Finished blocks stay; the waiting line, style, alignment and table return to
                // their starting values. `known_table_` is kept, so a later ESC t can still find
                // the kiosk's number.
                line_ = TextLine{};
                line_width_ = 0;
                style_ = TextStyle{};
                alignment_ = Alignment::left;
                code_page_.reset();
                unknown_table_ = false;
                return true;
            case words::kJustification.code: {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                bool valid = false;
                const Alignment alignment = alignment_from(take(), valid);
                if (valid) {
                    alignment_ = alignment;
                } else {
                    note(start, [] { return "ESC a with an unknown justification ignored"; });
                }
                return true;
            }
            case words::kEmphasis.code:
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                // The lowest bit decides: 1 and '1' (31h) switch it on, 0 and '0' (30h) switch it
                // off.
                style_.bold = (take() & 0x01) != 0;
                return true;
            case words::kUnderline.code:
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                // Either thickness counts as underlined: 1, 2, '1' and '2' have one of the two low
                // bits set, 0 and '0' have neither.
                style_.underline = (take() & 0x03) != 0;
                return true;
            case words::kPrintMode.code: {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                const std::uint8_t mode = take();
                if ((mode & words::print_mode::font_b) != 0) {
                    note(start, [] { return "Font B is shown as Font A"; });
                }
                // One byte sets bold, underline and both scales together: a clear bit switches off
                // what ESC E, ESC - or GS ! had set before.
                style_.bold = (mode & words::print_mode::emphasised) != 0;
                style_.height_scale = (mode & words::print_mode::double_height) != 0 ? 2 : 1;
                style_.width_scale = (mode & words::print_mode::double_width) != 0 ? 2 : 1;
                style_.underline = (mode & words::print_mode::underline) != 0;
                return true;
            }
            case words::kCodeTable.code: {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                const std::uint8_t number = take();
                // An unknown number also clears the page selected earlier, so that later bytes are
                // not drawn from the wrong table.
                code_page_ = code_page_numbered(number);
                unknown_table_ = !code_page_;
                if (unknown_table_) {
                    note(start, [&] {
                        return "ESC t " + std::to_string(number) +
                               " selects a code table the preview does not know; its bytes from "
                               "80 up are shown as ?";
                    });
                }
                return true;
            }
            case words::kFeedLines.code: {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                // Ending the waiting line counts as the first feed: with text waiting, 3 gives
                // that line and two empty ones. With 0 the text is still printed, and the count of
                // -1 skips the loop.
                int lines = take();
                if (!line_.runs.empty()) {
                    end_line(start);
                    --lines;
                }
                for (; lines > 0 && end_line(start); --lines) {
                }
                return true;
            }
            case words::kFeedDots.code: {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                const int dots = take();
                // A feed of nothing leaves no trace on the paper, nor in the layout.
                if (flush_text(start) && dots > 0) {
                    add_block(Feed{dots}, start);
                }
                return true;
            }
            default:
                break;
        }
        // A count of 0 is a known command without parameters and differs from no value, which
        // leads to the note below.
        if (const auto count = parameter_count(words::kEsc, command)) {
            return skip_parameters(start, *count, "ESC command");
        }
        note(start,
             [&] { return "unknown command " + hex_bytes(bytes_.subspan(start, 2)) + " skipped"; });
        return true;
    }

    bool gs(std::size_t start) {
        if (!has(1)) {
            truncated(start);
            return false;
        }
        const std::uint8_t command = take();
        switch (command) {
            case words::kRasterImage.code:
                return raster(start);
            case words::kCut.code:
                return cut(start);
            case words::kCharacterSize.code: {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                const std::uint8_t size = take();
                // Width comes from bits 4 to 6 and height from bits 0 to 2, both stored as one
                // less than the scale: 11h gives 2 by 2, 70h gives 8 wide and 1 high.
                style_.width_scale = ((size >> 4) & 0x07) + 1;
                style_.height_scale = (size & 0x07) + 1;
                return true;
            }
            case words::kFunction.code: {
                // GS ( fn pL pH, then pL + 256 pH parameter bytes.
                if (!has(3)) {
                    truncated(start);
                    return false;
                }
                // `pos_` still stands at fn, so the three header bytes are part of the count: pL 4
                // and pH 1 make 260 parameter bytes and 263 to step over.
                const std::size_t length = bytes_[pos_ + 1] + 256U * bytes_[pos_ + 2];
                return skip_parameters(start, 3 + length, "GS ( command");
            }
            default:
                break;
        }
        if (const auto count = parameter_count(words::kGs, command)) {
            return skip_parameters(start, *count, "GS command");
        }
        note(start,
             [&] { return "unknown command " + hex_bytes(bytes_.subspan(start, 2)) + " skipped"; });
        return true;
    }

    // GS v 0 m xL xH yL yH, then xL + 256 xH bytes a row for yL + 256 yH rows.
    bool raster(std::size_t start) {
        // The six bytes are the function, m and the four size bytes. The image data is measured
        // later, so that a short image can be shown in part.
        if (!has(6)) {
            truncated(start);
            return false;
        }
        if (take() != words::raster::function) {
            // The function byte is consumed and nothing after it; what follows is read as ordinary
            // input.
            note(start, [&] {
                return "unknown command " + hex_bytes(bytes_.subspan(start, 3)) + " skipped";
            });
            return true;
        }
        const std::uint8_t mode = take();
        RasterImage image;
        image.row_bytes = bytes_[pos_] + 256 * bytes_[pos_ + 1];
        image.height = bytes_[pos_ + 2] + 256 * bytes_[pos_ + 3];
        pos_ += 4;
        // Lets through 0 to 3 and '0' to '3' (30h to 33h). The mask rejects bits outside 33h, and
        // the other two tests reject values with just one of the two digit bits, such as 11h or
        // 22h.
        if ((mode & ~0x33U) != 0 || (mode & 0x30) == 0x10 || (mode & 0x30) == 0x20) {
            note(start, [&] {
                return "raster mode " + hex_bytes({&mode, 1}) + " is unknown; drawn at normal size";
            });
        } else {
            image.scale_x = (mode & words::raster::double_width) != 0 ? 2 : 1;
            image.scale_y = (mode & words::raster::double_height) != 0 ? 2 : 1;
        }
        image.alignment = alignment_;
        // Widened before multiplying, since 65535 bytes by 65535 rows does not fit in an int.
        const std::size_t wanted = static_cast<std::size_t>(image.row_bytes) * image.height;
        if (wanted == 0) {
            note(start, [] { return "raster image without dots skipped"; });
            return true;
        }
        if (!flush_text(start)) {
            return true;
        }
        const std::size_t available = bytes_.size() - pos_;
        if (available < wanted) {
            // Rounds down to complete rows: 100 bytes left at 48 a row show 2 rows. `row_bytes`
            // cannot be zero here, because `wanted` is not.
            const int whole_rows = static_cast<int>(available / image.row_bytes);
            note(start, [&] {
                return "raster image cut short: " + std::to_string(available) + " of " +
                       std::to_string(wanted) + " bytes; " + std::to_string(whole_rows) + " of " +
                       std::to_string(image.height) + " rows shown";
            });
            image.height = whole_rows;
        }
        // Kept before the clipping below: rows lie this far apart in the input even when fewer
        // bytes of a row are copied.
        const std::size_t source_row_bytes = image.row_bytes;
        // A printable row is 72 bytes; at double width a dot takes two on paper, so 36 bytes fill
        // it.
        const int visible_row_bytes = kPrintableRowBytes / image.scale_x;
        if (image.row_bytes > visible_row_bytes) {
            note(start, [] {
                return "raster image wider than the paper; the printer leaves out what is past " +
                       std::to_string(kPrintableDots) + " dots";
            });
            image.row_bytes = visible_row_bytes;
        }
        // Room is tested before the bits are copied, so an image that is too long costs no memory.
        // The height is 0 when not even one whole row arrived.
        if (image.height > 0 &&
            fits(static_cast<std::int64_t>(image.height) * image.scale_y, start)) {
            // Only the columns on the paper are kept, row by row.
            image.bits.reserve(static_cast<std::size_t>(image.row_bytes) * image.height);
            for (int row = 0; row < image.height; ++row) {
                const auto data = bytes_.subspan(pos_ + row * source_row_bytes,
                                                 static_cast<std::size_t>(image.row_bytes));
                image.bits.insert(image.bits.end(), data.begin(), data.end());
            }
            add_block(std::move(image), start);
        }
        // Steps by the size the header gave and not by what was kept, so that clipped or missing
        // rows are not read as text; for a short image it stops at the end of the input.
        pos_ = std::min(bytes_.size(), pos_ + wanted);
        return true;
    }

    // GS V m, or GS V m n for the forms that feed n units first.
    bool cut(std::size_t start) {
        if (!has(1)) {
            truncated(start);
            return false;
        }
        const std::uint8_t mode = take();
        Cut cut;
        // Full and partial cuts also come as ASCII digits. The forms with a feed carry one more
        // byte, which must be taken here or it would be read as text.
        switch (mode) {
            case words::cut::full:
            case '0' + words::cut::full:
                break;
            case words::cut::partial:
            case '0' + words::cut::partial:
                cut.partial = true;
                break;
            case words::cut::feed_then_full:
            case words::cut::feed_then_partial:
            case words::cut::later_full:
            case words::cut::later_partial:
            case words::cut::feed_back_full:
            case words::cut::feed_back_partial:
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                cut.feed_dots = take();
                cut.partial = mode == words::cut::feed_then_partial ||
                              mode == words::cut::later_partial ||
                              mode == words::cut::feed_back_partial;
                break;
            default:
                note(start, [&] {
                    return "unknown cut " + hex_bytes(bytes_.subspan(start, 3)) + " skipped";
                });
                return true;
        }
        // The cut's feed is part of its block and counts as paper there, so no separate feed is
        // added.
        if (flush_text(start)) {
            add_block(cut, start);
        }
        return true;
    }

    // A view: the bytes belong to the caller and must outlive the interpreter.
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    TicketLayout layout_;
    std::int64_t paper_ = 0;  // dots of paper the blocks so far take
    std::size_t dropped_notes_ = 0;
    TextStyle style_;
    Alignment alignment_ = Alignment::left;
    TextLine line_;
    // Dots taken by `line_`, with the width scale each character was put at; it must be reset
    // whenever the line is.
    int line_width_ = 0;
    // The code table bytes from 80h up print from; none: table 0 (PC437) or
    // one the preview does not know.
    std::optional<escpos::CodePage> code_page_;
    // Set while a table the preview does not know is selected.
    bool unknown_table_ = false;
    std::optional<escpos::CodeTable> known_table_;
};

}  // namespace

// Counts characters and not UTF-8 bytes, which matches how `put_char` adds up the width when it
// wraps.
int TextLine::width_dots() const {
    int width = 0;
    for (const TextRun& run : runs) {
        width += static_cast<int>(utf8::count(run.text)) * kFontWidthDots * run.style.width_scale;
    }
    return width;
}

// The tallest run decides; a line without runs gives 0.
int TextLine::height_dots() const {
    int height = 0;
    for (const TextRun& run : runs) {
        height = std::max(height, kFontHeightDots * run.style.height_scale);
    }
    return height;
}

// A line takes at least the line spacing, so an empty one still moves the paper, while taller text
// takes its own height.
std::int64_t paper_dots(const Block& block) {
    if (const auto* line = std::get_if<TextLine>(&block)) {
        return std::max(kLineSpacingDots, line->height_dots());
    }
    if (const auto* image = std::get_if<RasterImage>(&block)) {
        return static_cast<std::int64_t>(image->height) * image->scale_y;
    }
    if (const auto* feed = std::get_if<Feed>(&block)) {
        return feed->dots;
    }
    return std::get<Cut>(block).feed_dots;
}

// The leftmost dot of a byte is its highest bit. With 3 bytes a row, x 10 and y 2 give byte 2 * 3
// + 1 = 7 and mask 20h. Coordinates are unscaled and must lie inside the image, as nothing is
// checked.
bool RasterImage::dot(int x, int y) const {
    const std::size_t index = static_cast<std::size_t>(y) * row_bytes + x / 8;
    return (bits[index] & (0x80U >> (x % 8))) != 0;
}

// Gives one line of text a block, with styles, alignment and notes left out. Feeds add nothing,
// not even a newline, while an empty text line does leave an empty one.
std::string layout_text(const TicketLayout& layout) {
    std::string text;
    for (const Block& block : layout.blocks) {
        if (const auto* line = std::get_if<TextLine>(&block)) {
            for (const TextRun& run : line->runs) {
                text += run.text;
            }
        } else if (const auto* image = std::get_if<RasterImage>(&block)) {
            text += "[image " + std::to_string(image->width_dots() * image->scale_x) + " x " +
                    std::to_string(image->height * image->scale_y) + "]";
        } else if (std::holds_alternative<Cut>(block)) {
            text += "[cut]";
        } else {
            continue;
        }
        text += '\n';
    }
    return text;
}

TicketLayout interpret_escpos(std::span<const std::uint8_t> bytes,
                              const std::optional<escpos::CodeTable>& kiosk_table) {
    return Interpreter(bytes, kiosk_table).run();
}

}  // namespace turnora::preview
