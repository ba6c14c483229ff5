/*
 * Feeds byte strings to `interpret_escpos` and checks the layout that comes back: its blocks, its
 * notes and, for overlong input, the text saying where reading stopped. Small helpers join command
 * bytes and text into one input, and `dump` turns each block into a line of text, so that an
 * expected layout can be written as a list of strings. Further tests feed in code tables, a whole
 * ticket, inputs of many megabytes and random bytes. Some layouts go on to `render_ticket_png`,
 * which must refuse one that was stopped early.
 */
#include "preview/escpos_layout.h"
#include "preview/ticket_png.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace turnora::preview {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters without a closing zero. A literal passed here ends at its first zero byte,
// so commands with 00 in them are written as `Bytes` lists instead.
Bytes text(std::string_view s) {
    return {s.begin(), s.end()};
}

// The left operand is taken by value, so it can be extended and returned while the caller's own
// bytes stay as they were. A bare braced list cannot stand beside `+`, which is why the cases
// spell out `Bytes{...}`.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const char* name_of(Alignment alignment) {
    switch (alignment) {
        case Alignment::left:
            return "left";
        case Alignment::centre:
            return "centre";
        case Alignment::right:
            return "right";
    }
    // Reached only for a value outside the three enumerators. The mark then shows up in the
    // compared text instead of the function ending without a result.
    return "?";
}

// One line a block, e.g.  centre "SENHA"{bold} "A1"{2x2}  |  raster centre 16x2 F00F...
std::vector<std::string> dump(const TicketLayout& layout) {
    // One entry is added for each block, in paper order, so comparing the lists checks the number
    // and order of blocks as well as their content.
    std::vector<std::string> lines;
    for (const Block& block : layout.blocks) {
        std::string line;
        if (const auto* t = std::get_if<TextLine>(&block)) {
            // The runs follow the alignment, so a line without runs stays at "text left". That is
            // how an empty line feed is told from a line of text.
            line = std::string("text ") + name_of(t->alignment);
            for (const TextRun& run : t->runs) {
                line += " \"" + run.text + "\"";
                // Flags come in a fixed order, bold, underline, then scale, with commas only
                // between those present. Bold text at double size gives {bold,2x2}, and a plain
                // run gets no braces at all.
                std::string flags;
                if (run.style.bold) {
                    flags += "bold";
                }
                if (run.style.underline) {
                    flags += flags.empty() ? "underline" : ",underline";
                }
                // Width comes first, and both factors are printed when either differs from 1, so
                // double width alone reads 2x1 and cannot be confused with double height, 1x2.
                if (run.style.width_scale != 1 || run.style.height_scale != 1) {
                    flags += (flags.empty() ? "" : ",") + std::to_string(run.style.width_scale) +
                             "x" + std::to_string(run.style.height_scale);
                }
                if (!flags.empty()) {
                    line += "{" + flags + "}";
                }
            }
        } else if (const auto* r = std::get_if<RasterImage>(&block)) {
            // The width is in dots and not bytes: a row of 2 bytes is shown as 16. The scale is
            // left out of the size and follows separately when it is not 1x1.
            line = std::string("raster ") + name_of(r->alignment) + " " +
                   std::to_string(r->width_dots()) + "x" + std::to_string(r->height);
            if (r->scale_x != 1 || r->scale_y != 1) {
                line += " scale " + std::to_string(r->scale_x) + "x" + std::to_string(r->scale_y);
            }
            line += " ";
            for (const std::uint8_t b : r->bits) {
                // Two hex digits and the closing zero that `snprintf` writes. With less room the
                // second digit would be cut off.
                char cell[3];
                std::snprintf(cell, sizeof cell, "%02X", static_cast<unsigned>(b));
                line += cell;
            }
        } else if (const auto* f = std::get_if<Feed>(&block)) {
            line = "feed " + std::to_string(f->dots);
        } else if (const auto* c = std::get_if<Cut>(&block)) {
            line = std::string("cut ") + (c->partial ? "partial" : "full") + " +" +
                   std::to_string(c->feed_dots);
        }
        // A block of a kind not handled above would still add an empty line, so it shows as a
        // difference instead of vanishing from the dump.
        lines.push_back(line);
    }
    return lines;
}

// `blocks` is compared whole, so an empty list means that the input must leave nothing on the
// paper. `note` is only searched for inside the real note.
struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> blocks;
    std::string note;  // a part of the one expected note; empty: no note
};

// Each input is read from a fresh start, so a case has to set every mode it relies on. Where
// something is stepped over, text usually follows it, to show that reading picks up again at the
// right byte.
TEST(InterpretEscpos, ReadsTheCommandsTheKioskSendsAndStepsOverTheRest) {
    // Sizes are packed into the parameters. GS ! 21h holds width less one in the high digit and
    // height less one in the low, giving 3x2. A raster header gives bytes per row and then rows,
    // low byte first: 02 00 02 00 is 16 dots by 2 rows, so 4 data bytes follow. When data runs
    // out, only full rows count: 3 bytes at 2 a row leave one row.
    const std::vector<Case> cases = {
        {"plain line", text("Hi\n"), {"text left \"Hi\""}, ""},
        {"empty line feed", {0x0A}, {"text left"}, ""},
        {"centre after initialise",
         Bytes{0x1B, 0x40, 0x1B, 0x61, 0x01} + text("A\n"),
         {"text centre \"A\""},
         ""},
        {"justification as ASCII digit",
         Bytes{0x1B, 0x61, '2'} + text("R\n"),
         {"text right \"R\""},
         ""},
        {"bold on and off",
         Bytes{0x1B, 0x45, 0x01} + text("B") + Bytes{0x1B, 0x45, 0x00} + text("n\n"),
         {"text left \"B\"{bold} \"n\""},
         ""},
        {"double size on and off",
         Bytes{0x1B, 0x21, 0x30} + text("A1\n") + Bytes{0x1B, 0x21, 0x00} + text("x\n"),
         {"text left \"A1\"{2x2}", "text left \"x\""},
         ""},
        {"print mode bold bit, cleared by mode 00",
         Bytes{0x1B, 0x21, 0x08} + text("b") + Bytes{0x1B, 0x21, 0x00} + text("n\n"),
         {"text left \"b\"{bold} \"n\""},
         ""},
        {"underline", Bytes{0x1B, 0x2D, 0x01} + text("u\n"), {"text left \"u\"{underline}"}, ""},
        {"character size command",
         Bytes{0x1D, 0x21, 0x21} + text("g\n"),
         {"text left \"g\"{3x2}"},
         ""},
        {"initialise clears modes",
         Bytes{0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1B, 0x21, 0x30, 0x1B, 0x40} + text("p\n"),
         {"text left \"p\""},
         ""},
        {"raster block, normal density",
         Bytes{0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02, 0x00, 0xF0, 0x0F, 0x00,
               0xFF},
         {"raster centre 16x2 F00F00FF"},
         ""},
        {"raster block, quadruple density",
         Bytes{0x1D, 0x76, 0x30, 0x03, 0x01, 0x00, 0x01, 0x00, 0x81},
         {"raster left 8x1 scale 2x2 81"},
         ""},
        {"raster ends a pending line",
         text("t") + Bytes{0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00, 0x80},
         {"text left \"t\"", "raster left 8x1 80"},
         ""},
        {"feed and full cut",
         Bytes{0x0A, 0x1D, 0x56, 0x41, 0x10},
         {"text left", "cut full +16"},
         ""},
        {"cut without feed", Bytes{0x1D, 0x56, 0x00}, {"cut full +0"}, ""},
        {"partial cut", Bytes{0x1D, 0x56, 0x31}, {"cut partial +0"}, ""},
        {"print and feed lines",
         text("A") + Bytes{0x1B, 0x64, 0x02},
         {"text left \"A\"", "text left"},
         ""},
        {"print and feed dots", Bytes{0x1B, 0x4A, 0x28}, {"feed 40"}, ""},
        {"carriage return ignored", text("a\r\n"), {"text left \"a\""}, ""},
        {"text wraps at 48 characters",
         text(std::string(50, 'x') + "\n"),
         {"text left \"" + std::string(48, 'x') + "\"", "text left \"xx\""},
         ""},
        {"double width wraps at 24 characters",
         Bytes{0x1B, 0x21, 0x20} + text(std::string(25, 'w') + "\n"),
         {"text left \"" + std::string(24, 'w') + "\"{2x1}", "text left \"w\"{2x1}"},
         ""},
        {"unknown ESC command",
         Bytes{0x1B, 0x7A} + text("A\n"),
         {"text left \"A\""},
         "unknown command 1B 7A skipped"},
        {"known ESC command with parameter",
         Bytes{0x1B, 0x4D, 0x01} + text("A\n"),
         {"text left \"A\""},
         "ESC command 1B 4D 01 is not shown"},
        {"code table the preview does not know",
         Bytes{0x1B, 0x74, 0x05} + text("A\n"),
         {"text left \"A\""},
         "ESC t 5 selects a code table the preview does not know"},
        {"printer's own QR command stepped over",
         Bytes{0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x05} + text("A\n"),
         {"text left \"A\""},
         "GS ( command 1D 28 6B 03 00 31 43 05"},
        {"control byte", Bytes{0x07} + text("A\n"), {"text left \"A\""}, "control byte 07 skipped"},
        {"byte outside ASCII", Bytes{'S', 0xE9, 0x0A}, {"text left \"S?\""}, "E9 is outside 7-bit"},
        {"text without final line feed", text("end"), {"text left \"end\""}, "no line feed"},
        {"initialise discards pending text",
         text("lost") + Bytes{0x1B, 0x40} + text("kept\n"),
         {"text left \"kept\""},
         "discards text"},
        {"truncated raster header",
         Bytes{0x1D, 0x76, 0x30, 0x00, 0x01},
         {},
         "command 1D 76 30 00 01 cut short"},
        {"truncated raster data keeps whole rows",
         Bytes{0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x04, 0x00, 0xAA, 0x55},
         {"raster left 8x2 AA55"},
         "raster image cut short: 2 of 4 bytes; 2 of 4 rows shown"},
        {"truncated raster data, partial row dropped",
         Bytes{0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF},
         {"raster left 16x1 FFFF"},
         "3 of 4 bytes"},
        {"raster without rows",
         Bytes{0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00},
         {},
         "without dots"},
        {"lone ESC at the end", Bytes{0x1B}, {}, "command 1B cut short"},
        {"cut missing its feed", Bytes{0x1D, 0x56, 0x41}, {}, "cut short"},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure below, which would otherwise show only a line shared
        // by the whole table.
        SCOPED_TRACE(c.name);
        const TicketLayout layout = interpret_escpos(c.bytes);
        // A mismatch here does not end the case, so the notes are still checked and can help to
        // explain the wrong blocks.
        EXPECT_EQ(dump(layout), c.blocks);
        if (c.note.empty()) {
            // The text after `<<` is evaluated only when the check fails, that is, when there is a
            // note. `front()` is therefore not called on an empty list.
            EXPECT_TRUE(layout.notes.empty()) << layout.notes.front().text;
        } else {
            // Must come before `front()`, and so has to be an ASSERT. It leaves the whole test, so
            // one case with the wrong number of notes also keeps the later cases from running.
            ASSERT_EQ(layout.notes.size(), 1U);
            EXPECT_NE(layout.notes.front().text.find(c.note), std::string::npos)
                << layout.notes.front().text;
        }
    }
}

// Bytes from 80h up in the code table ESC t selected, from the code pages'
// published tables: "Ação, Nº" and "¿Año?" in each.
TEST(InterpretEscpos, ReadsTheSelectedCodePage) {
    // 19 is 13h, the parameter that the cases below send after ESC t. The pair tells the reader
    // which page that number means on this kiosk.
    const escpos::CodeTable pc860_as_19{escpos::CodePage::pc860, 19};
    // The same text needs different bytes in each page: "ã" is C6h in PC850, 84h in PC860 and E3h
    // in WPC1252. Reading with the wrong table therefore changes the printed line.
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<escpos::CodeTable> kiosk_table;
        std::string text;  // the line printed
        std::string note;  // a part of the one expected note; empty: no note
    } cases[] = {
        {"PC850 under Epson's 2",
         Bytes{0x1B, 0x74, 0x02, 'A', 0x87, 0xC6, 'o', ',', ' ', 'N', 0xA7, 0x0A}, std::nullopt,
         "Ação, Nº", ""},
        {"PC860 under Epson's 3",
         Bytes{0x1B, 0x74, 0x03, 'A', 0x87, 0x84, 'o', ',', ' ', 'N', 0xA7, 0x0A}, std::nullopt,
         "Ação, Nº", ""},
        {"WPC1252 under Epson's 16",
         Bytes{0x1B, 0x74, 0x10, 'A', 0xE7, 0xE3, 'o', ',', ' ', 'N', 0xBA, 0x0A}, std::nullopt,
         "Ação, Nº", ""},
        {"PC860 under the kiosk's own number",
         Bytes{0x1B, 0x74, 0x13, 0xA8, 'A', 0xA4, 'o', '?', 0x0A}, pc860_as_19, "¿Año?", ""},
        {"Epson's numbers still read beside the kiosk's",
         Bytes{0x1B, 0x74, 0x02, 0xA8, 'A', 0xA4, 'o', '?', 0x0A}, pc860_as_19, "¿Año?", ""},
        {"no table chosen", Bytes{'A', 0x87, 0x0A}, std::nullopt, "A?", "87 is outside 7-bit"},
        {"ESC @ goes back to table 0", Bytes{0x1B, 0x74, 0x03, 0x1B, 0x40, 'A', 0x87, 0x0A},
         std::nullopt, "A?", "87 is outside 7-bit"},
        {"byte undefined in WPC1252", Bytes{0x1B, 0x74, 0x10, 'A', 0x81, 0x0A}, std::nullopt, "A?",
         "byte 81 has no character in code page wpc1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TicketLayout layout = interpret_escpos(c.bytes, c.kiosk_table);
        // The comparison is in UTF-8, while the input has one byte for each character. A byte that
        // cannot be read must leave exactly one "?" in its place.
        EXPECT_EQ(dump(layout), std::vector<std::string>{"text left \"" + c.text + "\""});
        if (c.note.empty()) {
            EXPECT_TRUE(layout.notes.empty()) << layout.notes.front().text;
        } else {
            ASSERT_EQ(layout.notes.size(), 1U);
            EXPECT_NE(layout.notes.front().text.find(c.note), std::string::npos)
                << layout.notes.front().text;
        }
    }
    // A character takes one cell whatever its length in UTF-8: 50 of them wrap at 48.
    const TicketLayout wrapped =
        interpret_escpos(Bytes{0x1B, 0x74, 0x03} + Bytes(50, 0x87) + Bytes{0x0A});
    // Guards the two index accesses below, which would read past the end if the line had not
    // wrapped.
    ASSERT_EQ(wrapped.blocks.size(), 2U);
    // The first line holds 48 characters and fills the paper exactly; the other 2 go to the
    // second. Counting UTF-8 bytes would have wrapped after 24, since "ç" takes two.
    EXPECT_EQ(std::get<TextLine>(wrapped.blocks[0]).width_dots(), kPrintableDots);
    EXPECT_EQ(std::get<TextLine>(wrapped.blocks[1]).width_dots(), 2 * kFontWidthDots);
}

TEST(InterpretEscpos, KeepsAnOrdinaryTicketWhole) {
    // Modes carry over from line to line here. ESC a 1 is sent once and centres everything, blank
    // lines included. Bold is switched off before ESC ! 30h, so the number is large but not bold.
    const Bytes ticket = Bytes{0x1B, 0x40, 0x1B, 0x61, 0x01} + text("Unidade Centro\n") +
                         text(std::string(32, '-') + "\n") + Bytes{0x1B, 0x45, 0x01} +
                         text("SENHA\n") + Bytes{0x1B, 0x45, 0x00, 0x1B, 0x21, 0x30} +
                         text("A001\n") + Bytes{0x1B, 0x21, 0x00} +
                         text("Caixa - emitida as 14:05\n") + text("No 7 - 01/05/2024 14:05\n") +
                         text(std::string(32, '-') + "\n\n") + text("Guarde este ticket\n\n") +
                         Bytes{0x1D, 0x56, 0x41, 0x10};
    const TicketLayout layout = interpret_escpos(ticket);
    // A doubled line feed gives two blocks, the line itself and then an empty one, so the spacing
    // of the ticket is part of what is compared.
    const std::vector<std::string> expected = {
        "text centre \"Unidade Centro\"",
        "text centre \"--------------------------------\"",
        "text centre \"SENHA\"{bold}",
        "text centre \"A001\"{2x2}",
        "text centre \"Caixa - emitida as 14:05\"",
        "text centre \"No 7 - 01/05/2024 14:05\"",
        "text centre \"--------------------------------\"",
        "text centre",
        "text centre \"Guarde este ticket\"",
        "text centre",
        "cut full +16",
    };
    EXPECT_EQ(dump(layout), expected);
    EXPECT_TRUE(layout.notes.empty());
}

Bytes repeated(const Bytes& command, std::size_t times) {
    Bytes out;
    // Reserves the full size at once. The longest input is 25.5 MB, and growing step by step would
    // copy it several times over.
    out.reserve(command.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out.insert(out.end(), command.begin(), command.end());
    }
    return out;
}

TEST(InterpretEscpos, StopsOnceThePaperIsLongerThanAPreviewShows) {
    // `blocks` counts what was kept before reading stopped, and `stopped` is searched for as a
    // part of the message, so a case may give just the byte position.
    struct LongCase {
        const char* name;
        Bytes bytes;
        std::size_t blocks;
        std::string stopped;  // a part of the text; empty: read to the end
    };
    // A raster header: GS v 0 m, 65535 bytes a row, 200 rows, then its bytes.
    Bytes wide_raster = {0x1D, 0x76, 0x30, 0x00, 0xFF, 0xFF, 0xC8, 0x00};
    // Appends 13,107,000 bytes of FFh behind the header, as many as it announces, so the picture
    // is complete and not cut short.
    wide_raster.resize(wide_raster.size() + std::size_t{65535} * 200, 0xFF);
    // The reported byte is where the command that no longer fits begins. 128 commands of 3 bytes
    // end at 384, three end at 9, and 8192 cuts end at 24576. The tall picture has 9C40h, or
    // 40000, rows and is refused at byte 0 before any of it is kept.
    const std::vector<LongCase> cases = {
        // 128 feeds of 255 dots are 32640 dots; the 129th would pass 32767.
        {"8.5 million ESC J 255 (25.5 MB)", repeated({0x1B, 0x4A, 0xFF}, 8'500'000), 128,
         "more than 32767 dots of paper); reading stopped at byte 384 of 25500000"},
        // Three ESC d 255 are 765 lines of 34 dots; the fourth stops after 198 more.
        {"ESC d 255 over 100 KB", repeated({0x1B, 0x64, 0xFF}, 33'333), 963,
         "reading stopped at byte 9 of 99999"},
        {"a picture taller than any preview",
         Bytes{0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x40, 0x9C} + Bytes(40000, 0x80), 0,
         "reading stopped at byte 0 of 40008"},
        {"cuts without paper between them", repeated({0x1D, 0x56, 0x00}, 10'000), 8192,
         "more lines, images, feeds and cuts than a preview shows (8192); reading stopped at "
         "byte 24576"},
        {"feeds of nothing leave nothing", repeated({0x1B, 0x4A, 0x00}, 1'000'000), 0, ""},
        {"a picture 65535 bytes wide keeps what is on the paper", wide_raster, 1, ""},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TicketLayout layout = interpret_escpos(c.bytes);
        EXPECT_EQ(layout.blocks.size(), c.blocks);
        if (c.stopped.empty()) {
            // `*layout.stopped` is evaluated only when the check fails, and then the optional
            // holds a text.
            EXPECT_FALSE(layout.stopped) << *layout.stopped;
        } else {
            ASSERT_TRUE(layout.stopped);
            EXPECT_NE(layout.stopped->find(c.stopped), std::string::npos) << *layout.stopped;
            // A layout that was stopped must not become a picture of half a ticket. The renderer
            // has to refuse it and pass on the same words, so that the user reads the reason.
            const auto png = render_ticket_png(layout);
            ASSERT_FALSE(png.is_ok());
            EXPECT_EQ(png.error(), *layout.stopped);
        }
        // Summed in 64 bits, so that a broken limit shows up as a large total and not as an
        // overflow.
        std::int64_t paper = 0;
        for (const Block& block : layout.blocks) {
            paper += paper_dots(block);
            if (const auto* image = std::get_if<RasterImage>(&block)) {
                // Only the wide picture leaves a raster. Each row of 65535 bytes is cut to the 72
                // that fit on 576 dots, so 14,400 bytes are kept instead of 13 million.
                EXPECT_EQ(image->row_bytes, 72);
                EXPECT_EQ(image->bits.size(), std::size_t{72} * 200);
            }
        }
        EXPECT_LE(paper, 32767);
        for (const Note& note : layout.notes) {
            // `size()` counts bytes, not characters. The bound keeps a note short however long the
            // command it names.
            EXPECT_LE(note.text.size(), 200U) << note.text;
        }
    }
}

TEST(InterpretEscpos, NotesNameLongCommandsByTheirFirstBytes) {
    // GS ( k with 65535 parameter bytes.
    const Bytes command = Bytes{0x1D, 0x28, 0x6B, 0xFF, 0xFF} + Bytes(65535, 0x31);
    // The text behind the command shows that exactly 65535 parameters were stepped over. One left
    // unread would print as "1" in front of the "A".
    const TicketLayout layout = interpret_escpos(command + text("A\n"));
    ASSERT_EQ(layout.notes.size(), 1U);
    // The first 16 bytes are listed, 5 of the command's head and 11 parameters. The total of 65540
    // counts the head too.
    EXPECT_EQ(layout.notes.front().text,
              "GS ( command 1D 28 6B FF FF 31 31 31 31 31 31 31 31 31 31 31 … (65540 bytes) is "
              "not shown in the preview");
    EXPECT_EQ(dump(layout), std::vector<std::string>{"text left \"A\""});
}

TEST(InterpretEscpos, SurvivesRandomBytesAndItsReadingDraws) {
    // Bytes drawn mostly from the command alphabet reach the deep branches.
    const std::vector<std::uint8_t> alphabet = {0x1B, 0x1D, 0x1C, 0x0A, 0x0D, 0x00, 0x01, 0x02,
                                                0x30, 0x31, 0x40, 0x61, 0x45, 0x21, 0x76, 0x56,
                                                0x41, 0x28, 0x64, 0x4A, 0xFF, 'A',  0x10, 0x80};
    // A fixed seed repeats the same draws on every run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> length(0, 400);
    // The upper bound is included and lies one past the last index. With 24 entries, a draw of 24
    // means any byte at all, about one time in 25.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()));
    std::uniform_int_distribution<int> any_byte(0, 255);
    for (int round = 0; round < 1500; ++round) {
        // The length may be 0, so empty input is among the draws.
        Bytes bytes(static_cast<std::size_t>(length(random)));
        for (std::uint8_t& b : bytes) {
            const int i = pick(random);
            b = static_cast<std::uint8_t>(i == static_cast<int>(alphabet.size()) ? any_byte(random)
                                                                                 : alphabet[i]);
        }
        const TicketLayout layout = interpret_escpos(bytes);
        for (const Block& block : layout.blocks) {
            if (const auto* line = std::get_if<TextLine>(&block)) {
                // These hold for whatever bytes come in: a line is no wider than the paper, and a
                // picture has exactly the bytes that its row size and height promise, even when
                // its data was cut short.
                ASSERT_LE(line->width_dots(), 576);
            } else if (const auto* image = std::get_if<RasterImage>(&block)) {
                ASSERT_EQ(image->bits.size(),
                          static_cast<std::size_t>(image->row_bytes) * image->height);
            }
        }
        ASSERT_LE(layout.notes.size(), 51U);
        // Drawing is done for one round in a hundred, 15 in all, to keep the test quick.
        if (round % 100 == 0) {
            const auto png = render_ticket_png(layout);
            // A drawing may be refused, but only with a message that contains "at most". `error()`
            // is read only when there is no picture.
            ASSERT_TRUE(png.is_ok() || png.error().find("at most") != std::string::npos)
                << png.error();
        }
    }
}

}  // namespace
}  // namespace turnora::preview
