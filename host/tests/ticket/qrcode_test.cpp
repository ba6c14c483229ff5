/*
 * Checks the raster block made from a text: its header and size for a range of QR versions, the
 * position of the first black dots, the white padding, and the refusal of text that does not fit.
 * Raster gives the tests a dot-by-dot view of a block's bytes. The last test goes the whole way
 * round, turning blocks into pictures and having zbarimg read the addresses back, and is skipped
 * where that program is not installed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ticket_files.h"
#include "ticket/qrcode.h"

namespace turnora::ticket {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A view only: bits points into the block it was made from, which must outlive it.
struct Raster {
    std::size_t row_bytes;
    std::size_t rows;
    const std::uint8_t* bits;

    [[nodiscard]] bool black(std::size_t x, std::size_t y) const {
        // The leftmost dot is the highest bit: x = 32 is bit 0x80 of byte 4 in its row.
        return (bits[y * row_bytes + x / 8] & (0x80 >> (x % 8))) != 0;
    }
};

Raster raster_of(const Bytes& block) {
    // Both sizes are stored low byte first, so 0x28, 0x01 is 296 rows. The block must hold at
    // least its 11-byte prefix.
    return {std::size_t{block[7]} | std::size_t{block[8]} << 8,
            std::size_t{block[9]} | std::size_t{block[10]} << 8, block.data() + 11};
}

Bytes encode(const std::string& text) {
    auto block = qr_raster_block(text);
    // Records the failure without ending the test; the caller then gets empty bytes, which a size
    // assertion catches before anything is indexed.
    EXPECT_TRUE(block) << (block ? "" : block.error());
    return block ? block.value() : Bytes{};
}

TEST(QrRasterBlock, ThirtyLettersGiveVersionThree) {
    const Bytes block = encode("abcdefghijklmnopqrstuvwxyzabcd");
    // Version 3 has 29 modules, 37 with a quiet zone of 4 on either side. At 8 dots each that is
    // 296 dots, or 37 bytes, so 11 + 37 x 296 + 1 for the line feed.
    ASSERT_EQ(block.size(), 10964u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 11),
              (Bytes{0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00, 0x25, 0x00, 0x28, 0x01}));
    EXPECT_EQ(block.back(), 0x0A);
    const Raster r = raster_of(block);
    EXPECT_FALSE(r.black(0, 0));   // quiet zone
    EXPECT_TRUE(r.black(32, 32));  // finder corner at 4 modules x 8 dots
    EXPECT_FALSE(r.black(31, 32));
    EXPECT_FALSE(r.black(32, 31));
}

// In the table a module gets as many whole dots as keep the side within 300: version 2 has 25 + 8
// = 33 modules, at 9 dots 297. Version 40 is the exception, with 185 modules at 3 dots.
TEST(QrRasterBlock, SizesFollowTheVersion) {
    // Byte-mode capacities at level M: a text of exactly that length fits the version.
    const struct {
        std::size_t letters;
        std::array<std::uint8_t, 4> size;  // xL xH yL yH
    } cases[] = {
        {0, {0x25, 0x00, 0x22, 0x01}},     // v1: 37 bytes, 290 rows
        {14, {0x25, 0x00, 0x22, 0x01}},    // v1
        {15, {0x26, 0x00, 0x29, 0x01}},    // v2: 38, 297
        {42, {0x25, 0x00, 0x28, 0x01}},    // v3: 37, 296
        {62, {0x24, 0x00, 0x1F, 0x01}},    // v4: 36, 287
        {84, {0x22, 0x00, 0x0E, 0x01}},    // v5: 34, 270
        {106, {0x25, 0x00, 0x26, 0x01}},   // v6: 37, 294
        {122, {0x22, 0x00, 0x09, 0x01}},   // v7: 34, 265
        {152, {0x24, 0x00, 0x1D, 0x01}},   // v8: 36, 285
        {180, {0x1F, 0x00, 0xF4, 0x00}},   // v9: 31, 244
        {2331, {0x46, 0x00, 0x2B, 0x02}},  // v40: 70, 555
    };
    for (const auto& c : cases) {
        const Bytes block = encode(std::string(c.letters, 'q'));
        ASSERT_GE(block.size(), 11u) << c.letters;
        EXPECT_EQ(Bytes(block.begin() + 7, block.begin() + 11), Bytes(c.size.begin(), c.size.end()))
            << c.letters << " letters";
        const Raster r = raster_of(block);
        EXPECT_EQ(block.size(), 11 + r.row_bytes * r.rows + 1) << c.letters;
    }
}

TEST(QrRasterBlock, TextWithNulIsEncodedWhole) {
    // The explicit length is needed, since a string built from the bare literal would end at the
    // NUL.
    const Bytes block = encode(std::string("a\0b", 3));
    ASSERT_EQ(block.size(), 11u + 37 * 290 + 1);
}

TEST(QrRasterBlock, PaddingBitsBeyondTheImageStayWhite) {
    const Bytes block = encode("");  // version 1: 290 dots, 36 bytes and 2 dots a row
    const Raster r = raster_of(block);
    for (std::size_t y = 0; y < r.rows; ++y) {
        // Byte 36 carries dots 288 and 289 in its top two bits; the mask picks the six beyond the
        // picture.
        EXPECT_EQ(r.bits[y * r.row_bytes + 36] & 0x3F, 0) << "row " << y;
    }
    EXPECT_TRUE(r.black(40, 40));
}

TEST(QrRasterBlock, TooLongDataFails) {
    // One letter more than version 40 holds at level M.
    const auto numbers = qr_raster_block(std::string(2332, 'q'));
    ASSERT_FALSE(numbers);
    EXPECT_EQ(numbers.error(), "Erro ao gerar QR code: data too long");
    EXPECT_FALSE(qr_raster_block(std::string(200000, '1')));
}

// Writes the raster as a PGM picture and reads it back with zbar.
std::string decode_with_zbar(const Bytes& block, const std::filesystem::path& dir) {
    const Raster r = raster_of(block);
    // The row count gives the true side, because the row bytes include padding: 290 dots take 37
    // bytes, or 296 bits.
    const std::size_t side = r.rows;
    const auto pgm = dir / "qr.pgm";
    {
        // The inner scope closes the file, so its contents are written out before zbarimg opens
        // it.
        std::ofstream out(pgm, std::ios::binary);
        out << "P5\n" << side << " " << side << "\n255\n";
        for (std::size_t y = 0; y < side; ++y) {
            for (std::size_t x = 0; x < side; ++x) {
                out.put(r.black(x, y) ? '\0' : '\xFF');
            }
        }
    }
    // Turns off the other symbologies and prints the bare data without a type prefix.
    const std::string command =
        "zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + pgm.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        text.append(chunk.data(), got);
    }
    pclose(pipe);
    // Takes off the one line feed zbarimg puts after the data.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

TEST(QrRasterBlock, DecodesBackToTheAddress) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "zbarimg (Debian package zbar-tools) is not installed";
    }
    const testing::TempDir dir;
    // Covers mixed case, text in capitals, percent escapes and a long address that needs a larger
    // version.
    const std::string addresses[] = {
        "https://fila.example.com/acompanhar/8f3a9c2e-1b4d-4e6f-9a0b-7c5d3e2f1a6b",
        "HTTPS://EXAMPLE.COM/T/12345",
        "https://example.com/t?id=42&unidade=S%C3%A3o%20Jo%C3%A3o",
        "https://example.com/" + std::string(300, 'x'),
    };
    for (const auto& address : addresses) {
        EXPECT_EQ(decode_with_zbar(encode(address), dir.path()), address);
    }
}

}  // namespace
}  // namespace turnora::ticket
