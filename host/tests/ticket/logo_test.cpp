/*
 * Checks the path from a PNG logo to the ESC/POS raster block that prints it: decoding to grey,
 * trimming to the dark area, scaling to the print size and packing the dots into bits. The fixture
 * tests write a picture to a fixed relative path and compare the resulting bytes, while others
 * call the sizing, resampling or decoding step directly with small inputs whose results can be
 * worked out by hand. A block is an 11-byte prefix, centring plus raster header, followed by rows
 * of whole bytes in which a set bit is black.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <utility>
#include <vector>

#include "support/ticket_files.h"
#include "ticket/grey_image.h"
#include "ticket/lanczos.h"
#include "ticket/logo.h"
#include "ticket/png_decode.h"

namespace turnora::ticket {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::white_with_black_box;
using testing::write_png;

// Needs a block of at least 11 bytes: three for centring, four for the raster command, then the
// bytes per row and the row count, both low byte first.
Bytes header_of(const Bytes& block) {
    return Bytes(block.begin(), block.begin() + 11);
}

// Repeats one row pattern, so a picture whose rows are alike can be expected without spelling it
// out; zero rows give an empty vector.
Bytes rows_of(std::size_t rows, const Bytes& row) {
    Bytes bits;
    for (std::size_t i = 0; i < rows; ++i) {
        bits.insert(bits.end(), row.begin(), row.end());
    }
    return bits;
}

// Everything after the 11-byte prefix is picture data; a logo block has no line feed at its end.
Bytes bits_of(const Bytes& block) {
    return Bytes(block.begin() + 11, block.end());
}

// Every test writes its logo into a fresh, empty working directory.
class LogoFiles : public ::testing::Test {
  protected:
    // Reads the path the tests write to, relative to the fixture's working directory. The error
    // text is dropped, so a failed load shows up only as an empty optional.
    static std::optional<Bytes> logo_block() {
        auto block = logo_block_from_png_file("icons/logo.png");
        if (!block) {
            return std::nullopt;
        }
        return std::move(block).value();
    }

    // Must stay declared before cwd_, which is initialised from its path; members are destroyed in
    // reverse, so the working directory object goes first.
    testing::TempDir dir_;
    testing::WorkingDir cwd_{dir_.path()};
};

TEST_F(LogoFiles, TrimsAndScalesTheArtwork) {
    // The box corners are inclusive: columns 100 to 499 and rows 50 to 249 make 400 x 200 dark
    // pixels. Halved to 200 x 100, that is 25 bytes a row, so 2500 bytes after the 11 of the
    // prefix.
    write_png("icons/logo.png", 600, 300, 1, white_with_black_box(600, 300, 100, 50, 499, 249));
    const auto block = logo_block();
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 2511u);
    EXPECT_EQ(header_of(*block),
              (Bytes{0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00, 0x19, 0x00, 0x64, 0x00}));
    EXPECT_EQ(bits_of(*block), Bytes(2500, 0xFF));
}

TEST_F(LogoFiles, PrintedSizes) {
    const struct {
        std::uint32_t width, height;
        Bytes size;      // xL xH yL yH
        Bytes row_bits;  // every row
    } cases[] = {
        // 150 wide keeps its size; the 2 bits past the picture stay 0
        {150,
         10,
         {0x13, 0x00, 0x0A, 0x00},
         [] {
             // 150 dots fill 18 bytes (144 dots) and 6 bits of a nineteenth, hence 0xFC and a row
             // length of 0x13.
             Bytes r(18, 0xFF);
             r.push_back(0xFC);
             return r;
         }()},
        {1000, 2, {0x19, 0x00, 0x01, 0x00}, Bytes(25, 0xFF)},  // 200 x 0.4 -> 1
        {400, 3, {0x19, 0x00, 0x02, 0x00}, Bytes(25, 0xFF)},   // 1.5 rounds up
        {201, 7, {0x19, 0x00, 0x07, 0x00}, Bytes(25, 0xFF)},
    };
    // The file is rewritten on each pass. With inclusive corners the box from 10 to width + 9 and
    // from 3 to height + 2 is exactly width x height, so the table gives sizes after trimming.
    for (const auto& c : cases) {
        // the black artwork sits inside a white margin that trimming removes
        write_png(
            "icons/logo.png", c.width + 20, c.height + 6, 1,
            white_with_black_box(c.width + 20, c.height + 6, 10, 3, c.width + 9, c.height + 2));
        const auto block = logo_block();
        ASSERT_TRUE(block) << c.width;
        EXPECT_EQ(Bytes(block->begin() + 7, block->begin() + 11), c.size) << c.width;
        // Byte 9 is only the low byte of the row count, which is enough here because the heights
        // in the table stay below 256.
        EXPECT_EQ(bits_of(*block), rows_of(block->at(9), c.row_bits)) << c.width;
    }
}

TEST_F(LogoFiles, AllWhitePictureIsNotTrimmed) {
    // With no dark pixel there is nothing to trim to, so the whole 300 x 60 picture is scaled to
    // 200 x 40: 25 bytes by 40 rows, all zero.
    write_png("icons/logo.png", 300, 60, 3, Bytes(54000, 0xFF));
    const auto block = logo_block();
    ASSERT_TRUE(block);
    EXPECT_EQ(header_of(*block),
              (Bytes{0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00, 0x19, 0x00, 0x28, 0x00}));
    EXPECT_EQ(bits_of(*block), Bytes(1000, 0x00));
}

TEST_F(LogoFiles, AlphaPlaysNoPart) {
    // 12 x 2, fully transparent; the colour under the transparency decides
    Bytes black_under(96, 0x00);
    write_png("icons/logo.png", 12, 2, 4, black_under);
    auto block = logo_block();
    ASSERT_TRUE(block);
    // Twelve black dots take one full byte and the upper four bits of the next, in both rows.
    EXPECT_EQ(bits_of(*block), (Bytes{0xFF, 0xF0, 0xFF, 0xF0}));

    Bytes white_under(96, 0xFF);
    // Clears the fourth byte of each RGBA pixel, its alpha, and leaves the colour white.
    for (std::size_t i = 3; i < white_under.size(); i += 4) {
        white_under[i] = 0;
    }
    white_under[0] = white_under[1] = white_under[2] = 0;  // one opaque-looking black dot
    write_png("icons/logo.png", 12, 2, 4, white_under);
    block = logo_block();
    ASSERT_TRUE(block);
    EXPECT_EQ(bits_of(*block), (Bytes{0x80}));  // trimmed to the one dark pixel
}

// The scale is the smaller of the two that fit, and never enlarges: 200 x 5 stays as it is, while
// 100 x 480 is bound by its height and becomes 50 x 240. A side that would round to nothing is
// kept at 1, as for 1 x 70000.
TEST(LogoImage, PrintSizeFitsTwoHundredByTwoHundredForty) {
    EXPECT_EQ(logo_print_size(400, 200), (DotSize{200, 100}));
    EXPECT_EQ(logo_print_size(200, 5), (DotSize{200, 5}));
    EXPECT_EQ(logo_print_size(200, 240), (DotSize{200, 240}));
    EXPECT_EQ(logo_print_size(100, 480), (DotSize{50, 240}));
    EXPECT_EQ(logo_print_size(1, 70000), (DotSize{1, 240}));
    // A picture of any height prints as a block of 240 rows at most: 1 byte a row here.
    const GreyImage tall{1, 65536, Bytes(65536, 0)};
    const auto block = logo_block_from_image(tall);
    ASSERT_TRUE(block);
    EXPECT_EQ(Bytes(block->begin() + 7, block->begin() + 11), (Bytes{0x01, 0x00, 0xF0, 0x00}));
}

TEST_F(LogoFiles, GreyByRec709AndDarkBelow128) {
    write_png("icons/logo.png", 5, 1, 3,
              {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128});
    const auto decoded = decode_png_file("icons/logo.png");
    ASSERT_TRUE(decoded) << decoded.error();
    // The weights are 0.2126, 0.7152 and 0.0722, so pure red gives 0.2126 x 255 = 54.2, stored as
    // 54. Neutral greys keep their value.
    EXPECT_EQ(decoded.value().pixels, (Bytes{54, 182, 18, 255, 128}));

    const GreyImage image{4,
                          3,
                          {255, 255, 255, 255,  //
                           255, 128, 127, 255,  //
                           255, 255, 128, 255}};
    // Only the 127 counts as dark; both 128s are outside. The region is x, y, width, height, so a
    // single pixel at column 2, row 1.
    EXPECT_EQ(dark_bounds(image), (Region{2, 1, 1, 1}));
}

TEST(LogoImage, LanczosKeepsFlatAreasExact) {
    const GreyImage flat{400, 30, Bytes(12000, 77)};
    // The filter weights must add up to one for each output pixel, or a flat area would drift away
    // from 77.
    const GreyImage scaled = resize_lanczos3(flat, {0, 0, 400, 30}, 200, 15);
    EXPECT_EQ(scaled.pixels, Bytes(3000, 77));
    // a step edge halved: values from a direct evaluation of the Lanczos3 kernel
    Bytes step(10, 0);
    step.resize(20, 255);
    // The kernel's negative lobes overshoot beside the edge and are clamped to 0 and 255. The
    // result mirrors itself around the step: 14 pairs with 241, and 1 with 254.
    EXPECT_EQ(resize_lanczos3(GreyImage{20, 1, step}, {0, 0, 20, 1}, 10, 1).pixels,
              (Bytes{0, 0, 1, 0, 14, 241, 255, 254, 255, 255}));
    // a same-size resize is the region itself
    const GreyImage ramp{4, 2, {0, 50, 100, 150, 200, 250, 10, 20}};
    EXPECT_EQ(resize_lanczos3(ramp, {1, 0, 2, 2}, 2, 2).pixels, (Bytes{50, 100, 250, 10}));
}

// Signature, header and the start of a data chunk of a PNG whose pixels never follow.
Bytes header_only_png(std::uint32_t width, std::uint32_t height, int colour_type) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* sink = static_cast<Bytes*>(png_get_io_ptr(p));
            sink->insert(sink->end(), data, data + size);
        },
        nullptr);
    // Has to come before png_set_IHDR, which checks the size against the writer's limits, so that
    // the decoder is the one to judge the dimensions.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The writer is dropped without png_write_end, which would raise an error because no pixels
    // were written.
    png_destroy_write_struct(&png, &info);
    // the start of an empty data chunk, where reading the header stops
    const Bytes data_chunk = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    out.insert(out.end(), data_chunk.begin(), data_chunk.end());
    return out;
}

TEST(PngDecode, RefusesPicturesOver8192PixelsASideBeforeReadingThem) {
    for (const auto& [width, height] :
         {std::pair{8193u, 1u}, std::pair{1u, 8193u}, std::pair{23000u, 23000u}}) {
        // The exact message is compared, so the refusal must come from the size check and not from
        // the absent pixels.
        const auto over = decode_png(header_only_png(width, height, PNG_COLOR_TYPE_GRAY));
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error(), "picture too big to decode: " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels (at most 8192 x 8192)");
    }
    // the widest and the tallest allowed get past the header, and fail on their missing pixels
    for (const auto& [width, height] : {std::pair{8192u, 2u}, std::pair{2u, 8192u}}) {
        const auto largest = decode_png(header_only_png(width, height, PNG_COLOR_TYPE_RGBA));
        ASSERT_FALSE(largest);
        EXPECT_EQ(largest.error().find("too big"), std::string::npos) << largest.error();
    }
}

TEST(PngDecode, ReadsOtherLayouts) {
    const testing::TempDir dir;
    // 16-bit grey: 0 and 65535
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_LINEAR_Y;
    const std::uint16_t deep[] = {0, 65535};
    // The first 0 after the path keeps the samples at 16 bits instead of converting them to 8; the
    // call returns non-zero on success.
    ASSERT_NE(
        png_image_write_to_file(&image, (dir.path() / "deep.png").c_str(), 0, deep, 0, nullptr), 0);
    auto decoded = decode_png_file(dir.path() / "deep.png");
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value().pixels, (Bytes{0, 255}));

    // palette
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 1;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 2;
    // Entry 0 is red and entry 1 blue, so indices 1, 0, 1 decode to the greys 18, 54, 18.
    const std::uint8_t map[] = {255, 0, 0, 0, 0, 255};
    const std::uint8_t indices[] = {1, 0, 1};
    ASSERT_NE(
        png_image_write_to_file(&image, (dir.path() / "palette.png").c_str(), 0, indices, 0, map),
        0);
    decoded = decode_png_file(dir.path() / "palette.png");
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value().pixels, (Bytes{18, 54, 18}));

    // interlaced (Adam7) grey with alpha: every pixel distinct
    Bytes interlaced_png;
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(
            png, &interlaced_png,
            [](png_structp p, png_bytep data, png_size_t size) {
                auto* sink = static_cast<Bytes*>(png_get_io_ptr(p));
                sink->insert(sink->end(), data, data + size);
            },
            nullptr);
        png_set_IHDR(png, info, 9, 9, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        Bytes pixels(162);
        std::vector<png_bytep> rows(9);
        for (std::size_t i = 0; i < 81; ++i) {
            // The largest value is 3 x 80 = 240, so no pixel wraps around and a misplaced one
            // shows. Alpha alternates between 0 and 255 and must leave no trace in the result.
            pixels[2 * i] = static_cast<std::uint8_t>(3 * i);
            pixels[2 * i + 1] = static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 255);
        }
        for (std::size_t y = 0; y < 9; ++y) {
            rows[y] = pixels.data() + y * 18;
        }
        // libpng runs the seven Adam7 passes itself here, which is why it needs pointers to all
        // rows at once.
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
    }
    decoded = decode_png(interlaced_png);
    ASSERT_TRUE(decoded) << decoded.error();
    Bytes expected(81);
    for (std::size_t i = 0; i < 81; ++i) {
        expected[i] = static_cast<std::uint8_t>(3 * i);
    }
    EXPECT_EQ(decoded.value().pixels, expected);

    // A cut signature and a missing file both come back as errors in the result.
    EXPECT_FALSE(decode_png(Bytes{0x89, 'P', 'N', 'G'}));
    EXPECT_FALSE(decode_png_file(dir.path() / "missing.png"));
}

}  // namespace
}  // namespace turnora::ticket
