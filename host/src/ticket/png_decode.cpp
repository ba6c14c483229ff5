/*
 * Decodes PNG data from memory or from an open file into one grey byte a pixel. Both entry points
 * read the 8 signature bytes themselves and hand a Source to decode, which checks them, creates
 * libpng's structures and calls read_pixels. From there libpng pulls the rest through on_read. Its
 * errors come back through on_error, which stores the text in the Source and jumps to the setjmp
 * in read_pixels; the text then becomes the failure of the Result.
 */
#include "ticket/png_decode.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/c_file.h"

namespace turnora::ticket {

namespace {

constexpr std::size_t kSignatureBytes = 8;

// What libpng's callbacks see. Kept trivially destructible: libpng leaves its
// calls by longjmp, which must not skip any destructor.
struct Source {
    // Used when `file` is null: `position` is the next byte to hand out and never passes `size`.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    std::FILE* file = nullptr;
    std::array<char, 160> message{};
};

// Copies the text into the fixed buffer, cutting it to 159 characters and a terminator, so that it
// outlives the jump and needs no allocation.
void remember(Source& source, const char* text) {
    std::snprintf(source.message.data(), source.message.size(), "%s", text);
}

// libpng requires that an error handler does not return. The jump lands in read_pixels, where
// setjmp then yields 1.
[[noreturn]] void on_error(png_structp png, png_const_charp text) {
    remember(*static_cast<Source*>(png_get_error_ptr(png)), text);
    png_longjmp(png, 1);
}

// Warnings do not stop decoding. Without a handler of its own, libpng would print them to stderr.
void on_warning(png_structp /*png*/, png_const_charp /*text*/) {}

// libpng expects exactly `count` bytes and has no way to learn of a short read, so one must end in
// png_error, which does not come back here.
void on_read(png_structp png, png_bytep out, png_size_t count) {
    auto& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (source.file != nullptr) {
        if (std::fread(out, 1, count, source.file) != count) {
            png_error(png, "could not read the whole file");
        }
        return;
    }
    // Compares with what is left instead of adding `count` to the position, which could overflow.
    if (source.size - source.position < count) {
        png_error(png, "data ends early");
    }
    std::memcpy(out, source.data + source.position, count);
    source.position += count;
}

// Owns libpng's two structures and frees them on every way out of decode. libpng keeps the address
// of `source` for its error handler, so the Source must outlive this object. A copy would free
// them twice, so copying is disabled.
struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
    explicit ReadStructs(Source& source) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
        if (png != nullptr) {
            info = png_create_info_struct(png);
        }
    }
    ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Where the pixels of one row of the picture go, turned to grey: `samples` holds
// `count` pixels of `channels` (1 or 3) bytes, the first for column `x`, the
// next ones every `step` columns.
void put_grey(const std::uint8_t* samples, int channels, std::size_t count, std::uint8_t* row,
              std::size_t x, std::size_t step) {
    // For the first interlace pass x is 0 and step 8, so consecutive samples land in columns 0, 8,
    // 16 and so on.
    for (std::size_t i = 0; i < count; ++i, x += step) {
        const std::uint8_t* pixel = samples + i * static_cast<std::size_t>(channels);
        row[x] = channels == 1 ? pixel[0] : grey_of(pixel[0], pixel[1], pixel[2]);
    }
}

// Everything that libpng may leave by longjmp happens in here, and `out` and
// `row` live in the caller, so the jump skips no destructor.
bool read_pixels(png_structp png, png_infop info, Source& source, GreyImage& out,
                 std::vector<std::uint8_t>& row) {
    // Yields 0 when first called and 1 after on_error has jumped back. It must come before the
    // libpng calls below, as the jump needs a live target in this frame.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &source, on_read);
    // The callers have already consumed the signature; without this libpng would look for it again
    // in the bytes that follow.
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Checked as soon as the header is known, before the buffers are sized from it. The refusal
    // leaves its text in the same place as a libpng error, so decode treats both alike.
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        std::snprintf(source.message.data(), source.message.size(),
                      "picture too big to decode: %lu x %lu pixels (at most %lu x %lu)",
                      static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                      static_cast<unsigned long>(kMaxPictureSide),
                      static_cast<unsigned long>(kMaxPictureSide));
        return false;
    }
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) {
        // Scales the values as well as widening them: 1-bit white becomes 255, not 1.
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (bit_depth == 16) {
        png_set_scale_16(png);
    }
    if ((colour_type & PNG_COLOR_MASK_ALPHA) != 0) {
        png_set_strip_alpha(png);
    }
    // Interlaced pictures are read pass by pass, each pass's pixels put in
    // their places, rather than through a whole colour picture.
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    // Applies the conversions requested above. The channel count and row size read next describe
    // the converted rows only after this call.
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    // put_grey relies on this layout: one byte a sample, 1 or 3 samples a pixel and no padding.
    if ((channels != 1 && channels != 3) || row_bytes != std::size_t{width} * channels) {
        remember(source, "unexpected pixel layout");
        return false;
    }
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t{width} * height);
    // Sized for a full row, which also holds the shorter rows of the interlace passes.
    row.resize(row_bytes);
    if (!interlaced) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            put_grey(row.data(), channels, width, out.pixels.data() + std::size_t{y} * width, 0, 1);
        }
        return true;
    }
    // Each pass holds a sparse grid of the picture, and together they cover every pixel once. At
    // width 10 the first pass has 2 columns, 0 and 8, and the second has one, column 4. Narrow or
    // low pictures leave some passes empty.
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        if (columns == 0 || rows == 0) {
            continue;  // libpng skips empty passes too
        }
        for (png_uint_32 pass_row = 0; pass_row < rows; ++pass_row) {
            png_read_row(png, row.data(), nullptr);
            const std::size_t y = PNG_ROW_FROM_PASS_ROW(pass_row, pass);
            put_grey(row.data(), channels, columns, out.pixels.data() + y * width,
                     PNG_COL_FROM_PASS_COL(0, pass), std::size_t{1} << PNG_PASS_COL_SHIFT(pass));
        }
    }
    return true;
}

// `source` must stand just after the signature. The size test comes first, so the comparison never
// reads beyond a short input.
Result<GreyImage> decode(Source& source, std::span<const std::uint8_t> signature) {
    if (signature.size() < kSignatureBytes ||
        png_sig_cmp(signature.data(), 0, kSignatureBytes) != 0) {
        return Result<GreyImage>::fail("not a PNG file");
    }
    const ReadStructs structs(source);
    if (structs.png == nullptr || structs.info == nullptr) {
        return Result<GreyImage>::fail("out of memory");
    }
    // Both buffers belong to this frame, above the setjmp, so a jump out of libpng leaves them
    // intact and they are freed normally.
    GreyImage image;
    std::vector<std::uint8_t> row;
    if (!read_pixels(structs.png, structs.info, source, image, row)) {
        return Result<GreyImage>::fail(source.message.data());
    }
    return Result<GreyImage>::ok(std::move(image));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Result<GreyImage> decode_png(std::span<const std::uint8_t> bytes) {
    Source source;
    source.data = bytes.data();
    source.size = bytes.size();
    // Input shorter than a signature is taken whole, which keeps first() within range, and decode
    // then refuses it.
    source.position = std::min(bytes.size(), kSignatureBytes);
    return decode(source, bytes.first(source.position));
}

Result<GreyImage> decode_png_file(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(open_for_reading(path));
    if (!file) {
        return Result<GreyImage>::fail(std::string("cannot open: ") + std::strerror(errno));
    }
    std::array<std::uint8_t, kSignatureBytes> signature{};
    // Leaves the file just after the signature, where on_read carries on. A shorter file gives a
    // shorter span, which decode refuses.
    const std::size_t got = std::fread(signature.data(), 1, signature.size(), file.get());
    Source source;
    source.file = file.get();
    return decode(source, std::span(signature).first(got));
}

}  // namespace turnora::ticket
