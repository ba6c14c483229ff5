#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The ESC/POS byte language, each command named once with its bytes and its
// meaning: the ticket composer writes these commands, the preview reader reads
// them back, and the status reader asks the printer with them. Pure constants.
namespace turnora::escpos {

// Single bytes.
inline constexpr std::uint8_t kLineFeed = 0x0A;        // LF: print the line, feed one line
inline constexpr std::uint8_t kCarriageReturn = 0x0D;  // CR: ignored with automatic LF off
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kFs = 0x1C;
inline constexpr std::uint8_t kGs = 0x1D;

// The first byte of text: below it, every byte is a control byte or starts a
// command; 7F (DEL) is not text either.
inline constexpr std::uint8_t kFirstText = 0x20;
inline constexpr std::uint8_t kDelete = 0x7F;
// Bytes from 80h up print the selected code table's characters.
inline constexpr std::uint8_t kFirstCodeTableByte = 0x80;

// A parameter count for commands whose length their own bytes give.
inline constexpr std::uint8_t kVariableLength = 0xFF;

// A command: its introducer (ESC, GS, DLE or FS) and code byte, then
// `parameters` bytes.
struct Command {
    std::uint8_t introducer;
    std::uint8_t code;
    std::uint8_t parameters;
    std::string_view name;  // as printer manuals write it
    std::string_view meaning;

    [[nodiscard]] constexpr std::array<std::uint8_t, 2> bytes() const { return {introducer, code}; }
    // The command with its one parameter byte.
    [[nodiscard]] constexpr std::array<std::uint8_t, 3> with(std::uint8_t n) const {
        return {introducer, code, n};
    }
};

// The commands a ticket is made of, and those the preview draws.
inline constexpr Command kInitialize{
    kEsc, '@', 0, "ESC @",
    "initialise: print modes cleared, left justification, code table 0 (PC437)"};
inline constexpr Command kJustification{kEsc, 'a', 1, "ESC a n",
                                        "justification: n = 0 left, 1 centre, 2 right"};
inline constexpr Command kEmphasis{kEsc, 'E', 1, "ESC E n", "emphasised (bold) while bit 0 is set"};
inline constexpr Command kUnderline{kEsc, '-', 1, "ESC - n",
                                    "underline: n = 0 off, 1 one dot thick, 2 two dots"};
inline constexpr Command kPrintMode{
    kEsc, '!', 1, "ESC ! n",
    "print mode: bit 0 Font B, 3 emphasised, 4 double height, 5 double width, 7 underline"};
inline constexpr Command kFeedLines{kEsc, 'd', 1, "ESC d n", "print, then feed n lines"};
inline constexpr Command kFeedDots{kEsc, 'J', 1, "ESC J n", "print, then feed n motion units"};
inline constexpr Command kCodeTable{kEsc, 't', 1, "ESC t n",
                                    "character code table n for the bytes 80h to FFh"};
inline constexpr Command kCharacterSize{kGs, '!', 1, "GS ! n",
                                        "character size: bits 4-6 width - 1, bits 0-2 height - 1"};
inline constexpr Command kRasterImage{
    kGs, 'v', kVariableLength, "GS v 0 m xL xH yL yH d1...dk",
    "raster bit image of xL + 256 xH bytes a row, yL + 256 yH rows, bit 7 leftmost"};
inline constexpr Command kCut{
    kGs, 'V', kVariableLength, "GS V m [n]",
    "cut: m = 0 full, 1 partial; m = 65, 97, 103 full and 66, 98, 104 partial after feeding n "
    "motion units (one parameter more)"};
inline constexpr Command kFunction{kGs, '(', kVariableLength, "GS ( fn pL pH d1...dk",
                                   "an extended function with pL + 256 pH parameter bytes"};
inline constexpr Command kRealTimeStatus{kDle, kEot, 1, "DLE EOT n",
                                         "real-time status: the printer answers one byte at once, "
                                         "even while busy"};

// Parameter values of the commands above.
namespace justification {
inline constexpr std::uint8_t left = 0;
inline constexpr std::uint8_t centre = 1;
inline constexpr std::uint8_t right = 2;
}  // namespace justification

namespace print_mode {
inline constexpr std::uint8_t normal = 0x00;
inline constexpr std::uint8_t font_b = 0x01;
inline constexpr std::uint8_t emphasised = 0x08;
inline constexpr std::uint8_t double_height = 0x10;
inline constexpr std::uint8_t double_width = 0x20;
inline constexpr std::uint8_t underline = 0x80;
}  // namespace print_mode

namespace raster {
// The byte after GS v that makes it a raster bit image.
inline constexpr std::uint8_t function = '0';
// m: bit 0 double width, bit 1 double height.
inline constexpr std::uint8_t normal = 0x00;
inline constexpr std::uint8_t double_width = 0x01;
inline constexpr std::uint8_t double_height = 0x02;
}  // namespace raster

namespace cut {
inline constexpr std::uint8_t full = 0;
inline constexpr std::uint8_t partial = 1;
// Feed to the cutting position plus n motion units, then cut (function B).
inline constexpr std::uint8_t feed_then_full = 'A';
inline constexpr std::uint8_t feed_then_partial = 'B';
// Cut once the paper reaches the cutting position plus n units (function C).
inline constexpr std::uint8_t later_full = 'a';
inline constexpr std::uint8_t later_partial = 'b';
// Feed, cut, then feed back n units (function D).
inline constexpr std::uint8_t feed_back_full = 'g';
inline constexpr std::uint8_t feed_back_partial = 'h';
}  // namespace cut

// DLE EOT n: what is asked, and the bits of the one-byte answer.
namespace status {
inline constexpr std::uint8_t printer = 1;
inline constexpr std::uint8_t offline_cause = 2;
inline constexpr std::uint8_t paper = 4;

// Every answer has bits 1 and 4 set and bits 0 and 7 clear.
inline constexpr std::uint8_t fixed_bits_mask = 0x93;
inline constexpr std::uint8_t fixed_bits = 0x12;
// Answer to n = 1.
inline constexpr std::uint8_t offline = 0x08;
// Answer to n = 2.
inline constexpr std::uint8_t cover_open = 0x04;
inline constexpr std::uint8_t stopped_by_paper_end = 0x20;
inline constexpr std::uint8_t error = 0x40;
// Answer to n = 4.
inline constexpr std::uint8_t paper_near_end = 0x0C;
inline constexpr std::uint8_t paper_end = 0x60;
}  // namespace status

// Commands a reader steps over without drawing them: their parameters must
// not be read as text.
inline constexpr std::array kOtherCommands{
    Command{kEsc, '2', 0, "ESC 2", "default line spacing"},
    Command{kEsc, '<', 0, "ESC <", "return home"},
    Command{kEsc, ' ', 1, "ESC SP n", "right-side character spacing"},
    Command{kEsc, '%', 1, "ESC % n", "user-defined character set on or off"},
    Command{kEsc, '3', 1, "ESC 3 n", "line spacing"},
    Command{kEsc, '=', 1, "ESC = n", "peripheral device"},
    Command{kEsc, '?', 1, "ESC ? n", "cancel a user-defined character"},
    Command{kEsc, 'G', 1, "ESC G n", "double-strike"},
    Command{kEsc, 'M', 1, "ESC M n", "character font"},
    Command{kEsc, 'R', 1, "ESC R n", "international character set"},
    Command{kEsc, 'T', 1, "ESC T n", "print direction in page mode"},
    Command{kEsc, 'U', 1, "ESC U n", "unidirectional printing"},
    Command{kEsc, 'V', 1, "ESC V n", "90-degree rotation"},
    Command{kEsc, 'r', 1, "ESC r n", "print colour"},
    Command{kEsc, '{', 1, "ESC { n", "upside-down printing"},
    Command{kEsc, 'c', 2, "ESC c 3/4/5 n", "paper sensors and panel buttons"},
    Command{kEsc, '$', 2, "ESC $ nL nH", "absolute print position"},
    Command{kEsc, '\\', 2, "ESC \\ nL nH", "relative print position"},
    Command{kEsc, 'B', 2, "ESC B n t", "buzzer"},
    Command{kEsc, 'p', 3, "ESC p m t1 t2", "cash drawer pulse"},
    Command{kGs, 'B', 1, "GS B n", "white/black reverse printing"},
    Command{kGs, 'H', 1, "GS H n", "bar code text position"},
    Command{kGs, 'I', 1, "GS I n", "printer ID"},
    Command{kGs, 'a', 1, "GS a n", "automatic status back"},
    Command{kGs, 'b', 1, "GS b n", "smoothing"},
    Command{kGs, 'f', 1, "GS f n", "bar code text font"},
    Command{kGs, 'h', 1, "GS h n", "bar code height"},
    Command{kGs, 'r', 1, "GS r n", "status transmission"},
    Command{kGs, 'w', 1, "GS w n", "bar code width"},
    Command{kGs, '/', 1, "GS / m", "print a downloaded bit image"},
    Command{kGs, 'L', 2, "GS L nL nH", "left margin"},
    Command{kGs, 'P', 2, "GS P x y", "motion units"},
    Command{kGs, 'W', 2, "GS W nL nH", "print area width"},
    Command{kGs, '$', 2, "GS $ nL nH", "absolute vertical position in page mode"},
    Command{kGs, '\\', 2, "GS \\ nL nH", "relative vertical position in page mode"},
};

// Every named command, for readers that look one up by its first two bytes.
inline constexpr std::array kNamedCommands{
    kInitialize, kJustification, kEmphasis,    kUnderline, kPrintMode, kFeedLines,      kFeedDots,
    kCodeTable,  kCharacterSize, kRasterImage, kCut,       kFunction,  kRealTimeStatus,
};

// The command that starts with `introducer` and `code`, among the named ones
// and the others; none when neither knows it.
constexpr std::optional<Command> find_command(std::uint8_t introducer, std::uint8_t code) {
    for (const Command& command : kNamedCommands) {
        if (command.introducer == introducer && command.code == code) {
            return command;
        }
    }
    for (const Command& command : kOtherCommands) {
        if (command.introducer == introducer && command.code == code) {
            return command;
        }
    }
    return std::nullopt;
}

}  // namespace turnora::escpos
