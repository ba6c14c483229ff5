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

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X", static_cast<unsigned>(b));
        if (!out.empty()) {
            out += ' ';
        }
        out += cell;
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
        while (pos_ < bytes_.size()) {
            const std::size_t start = pos_;
            const std::uint8_t byte = bytes_[pos_++];
            if (byte >= 0x20 && byte < 0x7F) {
                put_char(static_cast<char>(byte));
            } else if (byte >= 0x80) {
                note(start, "byte " + hex_bytes({&byte, 1}) +
                                " is outside 7-bit ASCII; its glyph depends on the printer's "
                                "code page and is shown as ?");
                put_char('?');
            } else if (byte == kLf) {
                end_line();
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
                note(start, "control byte " + hex_bytes({&byte, 1}) + " skipped");
            }
        }
        if (!line_.runs.empty()) {
            note(bytes_.size(),
                 "the last line has no line feed; the printer holds it until one arrives");
            end_line();
        }
        if (dropped_notes_ > 0) {
            layout_.notes.push_back(
                {bytes_.size(), std::to_string(dropped_notes_) + " further notes left out"});
        }
        return std::move(layout_);
    }

  private:
    void note(std::size_t offset, std::string text) {
        if (layout_.notes.size() < kMaxNotes) {
            layout_.notes.push_back({offset, std::move(text)});
        } else {
            ++dropped_notes_;
        }
    }

    [[nodiscard]] bool has(std::size_t count) const { return bytes_.size() - pos_ >= count; }

    std::uint8_t take() { return bytes_[pos_++]; }

    void truncated(std::size_t start) {
        note(start, "command " + hex_bytes(bytes_.subspan(start)) + " cut short by the end");
        pos_ = bytes_.size();
    }

    bool skip_parameters(std::size_t start, std::size_t count, std::string_view what) {
        if (!has(count)) {
            truncated(start);
            return false;
        }
        pos_ += count;
        note(start, std::string(what) + " " + hex_bytes(bytes_.subspan(start, pos_ - start)) +
                        " is not shown in the preview");
        return true;
    }

    void put_char(char c) {
        const int width = kFontWidthDots * style_.width_scale;
        if (line_width_ + width > kPrintableDots) {
            end_line();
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

    void end_line() {
        if (line_.runs.empty()) {
            line_.alignment = alignment_;
        }
        layout_.blocks.emplace_back(std::move(line_));
        line_ = TextLine{};
        line_width_ = 0;
    }

    // Commands that print an image or cut work at the start of a line; text
    // still waiting is printed first.
    void flush_text() {
        if (!line_.runs.empty()) {
            end_line();
        }
    }

    bool esc(std::size_t start) {
        if (!has(1)) {
            truncated(start);
            return false;
        }
        const std::uint8_t command = take();
        switch (command) {
            case '@':
                if (!line_.runs.empty()) {
                    note(start, "ESC @ discards text that was not yet printed");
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
                    note(start, "ESC a with an unknown justification ignored");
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
                    note(start, "Font B is shown as Font A");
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
                    end_line();
                    --lines;
                }
                for (; lines > 0; --lines) {
                    end_line();
                }
                return true;
            }
            case 'J':
                if (!has(1)) {
                    truncated(start);
                    return false;
                }
                flush_text();
                layout_.blocks.emplace_back(Feed{take()});
                return true;
            default:
                break;
        }
        if (const auto count = esc_parameter_count(command)) {
            return skip_parameters(start, *count, "ESC command");
        }
        note(start, "unknown command " + hex_bytes(bytes_.subspan(start, 2)) + " skipped");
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
        note(start, "unknown command " + hex_bytes(bytes_.subspan(start, 2)) + " skipped");
        return true;
    }

    // GS v 0 m xL xH yL yH, then xL + 256 xH bytes a row for yL + 256 yH rows.
    bool raster(std::size_t start) {
        if (!has(6)) {
            truncated(start);
            return false;
        }
        if (take() != '0') {
            note(start, "unknown command " + hex_bytes(bytes_.subspan(start, 3)) + " skipped");
            return true;
        }
        const std::uint8_t mode = take();
        RasterImage image;
        image.row_bytes = bytes_[pos_] + 256 * bytes_[pos_ + 1];
        image.height = bytes_[pos_ + 2] + 256 * bytes_[pos_ + 3];
        pos_ += 4;
        if ((mode & ~0x33U) != 0 || (mode & 0x30) == 0x10 || (mode & 0x30) == 0x20) {
            note(start,
                 "raster mode " + hex_bytes({&mode, 1}) + " is unknown; drawn at normal size");
        } else {
            image.scale_x = (mode & 0x01) != 0 ? 2 : 1;
            image.scale_y = (mode & 0x02) != 0 ? 2 : 1;
        }
        image.alignment = alignment_;
        const std::size_t wanted = static_cast<std::size_t>(image.row_bytes) * image.height;
        if (wanted == 0) {
            note(start, "raster image without dots skipped");
            return true;
        }
        flush_text();
        const std::size_t available = bytes_.size() - pos_;
        if (available < wanted) {
            const int whole_rows = static_cast<int>(available / image.row_bytes);
            note(start, "raster image cut short: " + std::to_string(available) + " of " +
                            std::to_string(wanted) + " bytes; " + std::to_string(whole_rows) +
                            " of " + std::to_string(image.height) + " rows shown");
            image.height = whole_rows;
        }
        if (image.width_dots() * image.scale_x > kPrintableDots) {
            note(start, "raster image wider than the paper; the printer leaves out what is past " +
                            std::to_string(kPrintableDots) + " dots");
        }
        const std::size_t used = static_cast<std::size_t>(image.row_bytes) * image.height;
        const auto data = bytes_.subspan(pos_, used);
        image.bits.assign(data.begin(), data.end());
        pos_ = std::min(bytes_.size(), pos_ + wanted);
        if (image.height > 0) {
            layout_.blocks.emplace_back(std::move(image));
        }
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
                note(start, "unknown cut " + hex_bytes(bytes_.subspan(start, 3)) + " skipped");
                return true;
        }
        flush_text();
        layout_.blocks.emplace_back(cut);
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    TicketLayout layout_;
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

bool RasterImage::dot(int x, int y) const {
    const std::size_t index = static_cast<std::size_t>(y) * row_bytes + x / 8;
    return (bits[index] & (0x80U >> (x % 8))) != 0;
}

TicketLayout interpret_escpos(std::span<const std::uint8_t> bytes) {
    return Interpreter(bytes).run();
}

}  // namespace turnora::preview
