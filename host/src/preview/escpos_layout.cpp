#include "preview/escpos_layout.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace turnora::preview {

namespace {

constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kGs = 0x1D;
constexpr std::uint8_t kFs = 0x1C;

// A long run of unknown bytes should not bury the first, telling notes.
constexpr std::size_t kMaxNotes = 50;
// A command's bytes in a note: enough to recognise it, not its whole payload.
constexpr std::size_t kMaxNotedBytes = 16;
// The bytes of one printable row: 576 dots.
constexpr int kPrintableRowBytes = kPrintableDots / 8;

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

// Parameter bytes of the commands the preview does not draw but must step
// over, so that their parameters are not read as text.
std::optional<std::size_t> esc_parameter_count(std::uint8_t command) {
    switch (command) {
        case '2':
        case '<':
            return 0;
        case ' ':
        case '%':
        case '3':
        case '=':
        case '?':
        case 'G':
        case 'M':
        case 'R':
        case 'T':
        case 'U':
        case 'V':
        case 'r':
        case 't':
        case '{':
            return 1;
        case 'c':  // ESC c 3/4/5 n: the sub-command byte is the first parameter
        case '$':
        case '\\':
        case 'B':
            return 2;
        case 'p':
            return 3;
        default:
            return std::nullopt;
    }
}

std::optional<std::size_t> gs_parameter_count(std::uint8_t command) {
    switch (command) {
        case 'B':
        case 'H':
        case 'I':
        case 'a':
        case 'b':
        case 'f':
        case 'h':
        case 'r':
        case 'w':
        case '/':
            return 1;
        case 'L':
        case 'P':
        case 'W':
        case '$':
        case '\\':
            return 2;
        default:
            return std::nullopt;
    }
}

Alignment alignment_from(std::uint8_t n, bool& valid) {
    valid = true;
    switch (n) {
        case 0:
        case '0':
            return Alignment::left;
        case 1:
        case '1':
            return Alignment::centre;
        case 2:
        case '2':
            return Alignment::right;
        default:
            valid = false;
            return Alignment::left;
    }
}

class Interpreter {
  public:
    explicit Interpreter(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    TicketLayout run() {
        while (pos_ < bytes_.size() && !layout_.stopped) {
            const std::size_t start = pos_;
            const std::uint8_t byte = bytes_[pos_++];
            if (byte >= 0x20 && byte < 0x7F) {
                put_char(start, static_cast<char>(byte));
            } else if (byte >= 0x80) {
                note(start, [&] {
                    return "byte " + hex_bytes({&byte, 1}) +
                           " is outside 7-bit ASCII; its glyph depends on the printer's "
                           "code page and is shown as ?";
                });
                put_char(start, '?');
            } else if (byte == kLf) {
                end_line(start);
            } else if (byte == kCr) {
                // With automatic line feed off, as shipped, the printer ignores CR.
            } else if (byte == kEsc) {
                if (!esc(start)) {
                    break;
                }
            } else if (byte == kGs) {
                if (!gs(start)) {
                    break;
                }
            } else if (byte == kFs) {
                if (!skip_parameters(start, 1, "FS command")) {
                    break;
                }
            } else {
                note(start, [&] { return "control byte " + hex_bytes({&byte, 1}) + " skipped"; });
            }
        }
        if (!line_.runs.empty() && !layout_.stopped) {
            note(bytes_.size(), [] {
                return "the last line has no line feed; the printer holds it until one arrives";
            });
            end_line(bytes_.size());
        }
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
        if (layout_.stopped) {
            return false;
        }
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

    bool add_block(Block block, std::size_t offset) {
        const std::int64_t dots = paper_dots(block);
        if (!fits(dots, offset)) {
            return false;
        }
        paper_ += dots;
        layout_.blocks.push_back(std::move(block));
        return true;
    }

    [[nodiscard]] bool has(std::size_t count) const { return bytes_.size() - pos_ >= count; }

    std::uint8_t take() { return bytes_[pos_++]; }

    void truncated(std::size_t start) {
        note(start, [&] {
            return "command " + hex_bytes(bytes_.subspan(start)) + " cut short by the end";
        });
        pos_ = bytes_.size();
    }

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

    void put_char(std::size_t start, char c) {
        const int width = kFontWidthDots * style_.width_scale;
        if (line_width_ + width > kPrintableDots && !end_line(start)) {
            return;
        }
        if (line_.runs.empty()) {
            line_.alignment = alignment_;
        }
        if (line_.runs.empty() || line_.runs.back().style != style_) {
            line_.runs.push_back({"", style_});
        }
        line_.runs.back().text += c;
        line_width_ += width;
    }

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

    bool esc(std::size_t start) {
        if (!has(1)) {
            truncated(start);
            return false;
        }
        const std::uint8_t command = take();
        switch (command) {
            case '@':
                if (!line_.runs.empty()) {
                    note(start, [] { return "ESC @ discards text that was not yet printed"; });
                }
                line_ = TextLine{};
                line_width_ = 0;
                style_ = TextStyle{};
                alignment_ = Alignment::left;
                return true;
            case 'a': {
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
            case 'E':
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                style_.bold = (take() & 0x01) != 0;
                return true;
            case '-':
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                style_.underline = (take() & 0x03) != 0;
                return true;
            case '!': {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                const std::uint8_t mode = take();
                if ((mode & 0x01) != 0) {
                    note(start, [] { return "Font B is shown as Font A"; });
                }
                style_.bold = (mode & 0x08) != 0;
                style_.height_scale = (mode & 0x10) != 0 ? 2 : 1;
                style_.width_scale = (mode & 0x20) != 0 ? 2 : 1;
                style_.underline = (mode & 0x80) != 0;
                return true;
            }
            case 'd': {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                int lines = take();
                if (!line_.runs.empty()) {
                    end_line(start);
                    --lines;
                }
                for (; lines > 0 && end_line(start); --lines) {
                }
                return true;
            }
            case 'J': {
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
        if (const auto count = esc_parameter_count(command)) {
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
            case 'v':
                return raster(start);
            case 'V':
                return cut(start);
            case '!': {
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                const std::uint8_t size = take();
                style_.width_scale = ((size >> 4) & 0x07) + 1;
                style_.height_scale = (size & 0x07) + 1;
                return true;
            }
            case '(': {
                // GS ( fn pL pH, then pL + 256 pH parameter bytes.
                if (!has(3)) {
                    truncated(start);
                    return false;
                }
                const std::size_t length = bytes_[pos_ + 1] + 256U * bytes_[pos_ + 2];
                return skip_parameters(start, 3 + length, "GS ( command");
            }
            default:
                break;
        }
        if (const auto count = gs_parameter_count(command)) {
            return skip_parameters(start, *count, "GS command");
        }
        note(start,
             [&] { return "unknown command " + hex_bytes(bytes_.subspan(start, 2)) + " skipped"; });
        return true;
    }

    // GS v 0 m xL xH yL yH, then xL + 256 xH bytes a row for yL + 256 yH rows.
    bool raster(std::size_t start) {
        if (!has(6)) {
            truncated(start);
            return false;
        }
        if (take() != '0') {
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
        if ((mode & ~0x33U) != 0 || (mode & 0x30) == 0x10 || (mode & 0x30) == 0x20) {
            note(start, [&] {
                return "raster mode " + hex_bytes({&mode, 1}) + " is unknown; drawn at normal size";
            });
        } else {
            image.scale_x = (mode & 0x01) != 0 ? 2 : 1;
            image.scale_y = (mode & 0x02) != 0 ? 2 : 1;
        }
        image.alignment = alignment_;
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
            const int whole_rows = static_cast<int>(available / image.row_bytes);
            note(start, [&] {
                return "raster image cut short: " + std::to_string(available) + " of " +
                       std::to_string(wanted) + " bytes; " + std::to_string(whole_rows) + " of " +
                       std::to_string(image.height) + " rows shown";
            });
            image.height = whole_rows;
        }
        const std::size_t source_row_bytes = image.row_bytes;
        const int visible_row_bytes = kPrintableRowBytes / image.scale_x;
        if (image.row_bytes > visible_row_bytes) {
            note(start, [] {
                return "raster image wider than the paper; the printer leaves out what is past " +
                       std::to_string(kPrintableDots) + " dots";
            });
            image.row_bytes = visible_row_bytes;
        }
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
        switch (mode) {
            case 0:
            case '0':
                break;
            case 1:
            case '1':
                cut.partial = true;
                break;
            case 'A':
            case 'B':
            case 'a':
            case 'b':
            case 'g':
            case 'h':
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                cut.feed_dots = take();
                cut.partial = mode == 'B' || mode == 'b' || mode == 'h';
                break;
            default:
                note(start, [&] {
                    return "unknown cut " + hex_bytes(bytes_.subspan(start, 3)) + " skipped";
                });
                return true;
        }
        if (flush_text(start)) {
            add_block(cut, start);
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    TicketLayout layout_;
    std::int64_t paper_ = 0;  // dots of paper the blocks so far take
    std::size_t dropped_notes_ = 0;
    TextStyle style_;
    Alignment alignment_ = Alignment::left;
    TextLine line_;
    int line_width_ = 0;
};

}  // namespace

int TextLine::width_dots() const {
    int width = 0;
    for (const TextRun& run : runs) {
        width += static_cast<int>(run.text.size()) * kFontWidthDots * run.style.width_scale;
    }
    return width;
}

int TextLine::height_dots() const {
    int height = 0;
    for (const TextRun& run : runs) {
        height = std::max(height, kFontHeightDots * run.style.height_scale);
    }
    return height;
}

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

bool RasterImage::dot(int x, int y) const {
    const std::size_t index = static_cast<std::size_t>(y) * row_bytes + x / 8;
    return (bits[index] & (0x80U >> (x % 8))) != 0;
}

TicketLayout interpret_escpos(std::span<const std::uint8_t> bytes) {
    return Interpreter(bytes).run();
}

}  // namespace turnora::preview
