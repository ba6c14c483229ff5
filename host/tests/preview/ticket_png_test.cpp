#include "preview/ticket_png.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "preview/escpos_layout.h"

namespace turnora::preview {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The PNG read back, one 0xRRGGBB value a pixel.
class Picture {
  public:
    explicit Picture(const Bytes& png) {
        struct Reader {
            const Bytes* png;
            std::size_t at;
        } reader{&png, 0};
        auto read = [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->png->size() - r->at < length) {
                return CAIRO_STATUS_READ_ERROR;
            }
            std::memcpy(data, r->png->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        };
        surface_.reset(cairo_image_surface_create_from_png_stream(read, &reader));
    }

    [[nodiscard]] bool ok() const {
        return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS;
    }
    [[nodiscard]] int width() const { return cairo_image_surface_get_width(surface_.get()); }
    [[nodiscard]] int height() const { return cairo_image_surface_get_height(surface_.get()); }

    [[nodiscard]] std::uint32_t rgb(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface_.get()) +
            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
        return pixel & 0xFFFFFFU;
    }
    [[nodiscard]] bool dark(int x, int y) const {
        const std::uint32_t p = rgb(x, y);
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96;
    }
    [[nodiscard]] int dark_count(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += dark(x, y) ? 1 : 0;
            }
        }
        return count;
    }

  private:
    struct Destroy {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, Destroy> surface_;
};

Picture render(const TicketLayout& layout) {
    const auto png = render_ticket_png(layout);
    EXPECT_TRUE(png.is_ok()) << (png.is_ok() ? "" : png.error());
    return png.is_ok() ? Picture(png.value()) : Picture(Bytes{});
}

TextLine line(std::string text, Alignment alignment = Alignment::left, TextStyle style = {}) {
    return TextLine{{TextRun{std::move(text), style}}, alignment};
}

// 16 × 16 dots, squares of 4 × 4 dots, black at the top left.
RasterImage checker(Alignment alignment, int scale = 1) {
    RasterImage image{2, 16, scale, scale, alignment, {}};
    for (int y = 0; y < 16; ++y) {
        const bool even_band = (y / 4) % 2 == 0;
        image.bits.push_back(even_band ? 0xF0 : 0x0F);
        image.bits.push_back(even_band ? 0xF0 : 0x0F);
    }
    return image;
}

// Picture layout: 24 pixels of backdrop, 32 dots of paper margin, so the
// printable area starts at x 56; the first printed row of the first piece is
// at y 48 (24 backdrop + 24 paper lead).
constexpr int kLeft = 56;
constexpr int kTop = 48;

TEST(RenderTicketPng, PaperIsEightyMillimetresWideAndGrowsWithItsLines) {
    const Picture one = render({{line("A")}, {}});
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one.width(), 688);
    // backdrop 24 + lead 24 + one line of 34 + tail 24 + backdrop 24
    EXPECT_EQ(one.height(), 130);

    const Picture three = render({{line("A"), line("B"), TextLine{}}, {}});
    EXPECT_EQ(three.height(), 130 + 2 * 34);

    // A double-height line is 48 dots; a cut ends the paper where it was fed to.
    const Picture tall =
        render({{line("A1", Alignment::centre, {false, false, 2, 2}), Cut{false, 16}}, {}});
    EXPECT_EQ(tall.height(), 24 + 24 + 48 + 16 + 24);
}

TEST(RenderTicketPng, DrawsRasterDotsOnePixelEach) {
    const Picture picture = render(
        {{checker(Alignment::left), checker(Alignment::centre), checker(Alignment::right, 2)}, {}});
    ASSERT_TRUE(picture.ok());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool black = ((x / 4) + (y / 4)) % 2 == 0;
            ASSERT_EQ(picture.dark(kLeft + x, kTop + y), black) << "left " << x << "," << y;
            // centred: (576 - 16) / 2 = 280 dots in
            ASSERT_EQ(picture.dark(kLeft + 280 + x, kTop + 16 + y), black)
                << "centre " << x << "," << y;
            // right, doubled: 32 dots wide, ending at the printable edge
            for (int d = 0; d < 4; ++d) {
                ASSERT_EQ(picture.dark(kLeft + 544 + 2 * x + d % 2, kTop + 32 + 2 * y + d / 2),
                          black)
                    << "right " << x << "," << y;
            }
        }
    }
    // Nothing bleeds past the image.
    EXPECT_EQ(picture.dark_count(kLeft + 16, kTop, kLeft + 280, kTop + 16), 0);
    EXPECT_EQ(picture.dark_count(kLeft + 296, kTop + 16, kLeft + 576, kTop + 32), 0);
}

TEST(RenderTicketPng, PrintsTextInItsLineBand) {
    const Picture picture =
        render({{line("SENHA", Alignment::centre, {true, false, 1, 1}),
                 line("A1", Alignment::centre, {false, false, 2, 2}), TextLine{}, line("x")},
                {}});
    ASSERT_TRUE(picture.ok());
    // "SENHA": 5 cells of 12 dots, centred at 258..318, in rows 0..23.
    EXPECT_GT(picture.dark_count(kLeft + 258, kTop, kLeft + 318, kTop + 24), 150);
    EXPECT_EQ(picture.dark_count(kLeft, kTop, kLeft + 256, kTop + 34), 0);
    EXPECT_EQ(picture.dark_count(kLeft + 320, kTop, kLeft + 576, kTop + 34), 0);
    // "A1" doubled: cells of 24 × 48 dots at 264..312, rows 34..81; ink in
    // both halves, so the glyphs really are twice as tall.
    EXPECT_GT(picture.dark_count(kLeft + 264, kTop + 34, kLeft + 312, kTop + 58), 50);
    EXPECT_GT(picture.dark_count(kLeft + 264, kTop + 58, kLeft + 312, kTop + 82), 50);
    EXPECT_EQ(picture.dark_count(kLeft, kTop + 34, kLeft + 262, kTop + 82), 0);
    // The empty line stays blank; "x" sits in the first cell of the next.
    EXPECT_EQ(picture.dark_count(kLeft, kTop + 82, kLeft + 576, kTop + 116), 0);
    EXPECT_GT(picture.dark_count(kLeft, kTop + 116, kLeft + 12, kTop + 140), 10);
    EXPECT_EQ(picture.dark_count(kLeft + 12, kTop + 116, kLeft + 576, kTop + 150), 0);
}

TEST(RenderTicketPng, EachCutEndsAPieceOfPaper) {
    const Picture picture = render({{line("1"), Cut{false, 16}, line("2"), Cut{true, 0}}, {}});
    ASSERT_TRUE(picture.ok());
    // Two pieces of 24 + 34 + 16 and 24 + 34, with backdrop around and between.
    EXPECT_EQ(picture.height(), 24 + 74 + 24 + 58 + 24);
    const std::uint32_t backdrop = picture.rgb(2, 2);
    // The cut's saw teeth: the last row of the first piece is paper at a tooth
    // tip and backdrop-toned between two tips.
    const int last_row = 24 + 74 - 1;
    EXPECT_NE(picture.rgb(24 + 8, last_row), picture.rgb(24 + 4, last_row));
    EXPECT_NE(picture.rgb(300, 24 + 74 + 12), picture.rgb(300, 24 + 40));  // the gap
    EXPECT_EQ(picture.rgb(300, picture.height() - 3), backdrop);
}

TEST(RenderTicketPng, RefusesAPictureTallerThanPicturesCanBe) {
    RasterImage tall{1, 40000, 1, 1, Alignment::left, Bytes(40000, 0xFF)};
    // Planning stops at the block that passes the limit.
    const auto png = render_ticket_png({{tall, line("after")}, {}, {}});
    ASSERT_FALSE(png.is_ok());
    EXPECT_EQ(png.error(),
              "the ticket is at least 40096 pixels long; a picture holds at most 32767");

    // Feeds whose sum passes what an int holds are refused, not wrapped round.
    const TicketLayout endless{std::vector<Block>(40000, Feed{65535}), {}, {}};
    const auto overflowing = render_ticket_png(endless);
    ASSERT_FALSE(overflowing.is_ok());
    EXPECT_NE(overflowing.error().find("a picture holds at most 32767"), std::string::npos)
        << overflowing.error();

    // One line short of the limit draws; the height counts the lead, the
    // trailing paper and the backdrop above and below.
    const int fits = 32767 - 24 - 24 - 24 - 24;
    const Picture tallest = render({{Feed{fits}}, {}, {}});
    ASSERT_TRUE(tallest.ok());
    EXPECT_EQ(tallest.height(), 32767);
    const auto one_more = render_ticket_png({{Feed{fits + 1}}, {}, {}});
    ASSERT_FALSE(one_more.is_ok());
    EXPECT_EQ(one_more.error(), "the ticket is 32768 pixels long; a picture holds at most 32767");
}

TEST(RenderTicketPng, DrawsWhateverTheInterpreterReads) {
    // Any layout the interpreter can produce draws, including rasters wider
    // than the paper, which are cut off at the printable edge.
    const Bytes wide = {0x1D, 0x76, 0x30, 0x03, 0x50, 0x00, 0x01, 0x00};
    Bytes bytes = wide;
    bytes.insert(bytes.end(), 80, 0xFF);
    const Picture picture = render(interpret_escpos(bytes));
    ASSERT_TRUE(picture.ok());
    EXPECT_TRUE(picture.dark(kLeft, kTop));
    EXPECT_TRUE(picture.dark(kLeft + 575, kTop + 1));
    EXPECT_FALSE(picture.dark(kLeft + 576, kTop));
    EXPECT_FALSE(picture.dark(kLeft + 10, kTop + 2));
}

}  // namespace
}  // namespace turnora::preview
