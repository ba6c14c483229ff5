#include "ticket/png_decode.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/c_file.h"

namespace turnora::ticket {

namespace {

constexpr std::size_t kSignatureBytes = 8;

// What libpng's callbacks see. Kept trivially destructible: libpng leaves its
// calls by longjmp, which must not skip any destructor.
struct Source {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    std::FILE* file = nullptr;
    std::array<char, 160> message{};
};

void remember(Source& source, const char* text) {
    std::snprintf(source.message.data(), source.message.size(), "%s", text);
}

[[noreturn]] void on_error(png_structp png, png_const_charp text) {
    remember(*static_cast<Source*>(png_get_error_ptr(png)), text);
    png_longjmp(png, 1);
}

void on_warning(png_structp /*png*/, png_const_charp /*text*/) {}

void on_read(png_structp png, png_bytep out, png_size_t count) {
    auto& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (source.file != nullptr) {
        if (std::fread(out, 1, count, source.file) != count) {
            png_error(png, "could not read the whole file");
        }
        return;
    }
    if (source.size - source.position < count) {
        png_error(png, "data ends early");
    }
    std::memcpy(out, source.data + source.position, count);
    source.position += count;
}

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

// Bytes a decoded picture of this header takes at its own depth and channels.
bool fits_in_budget(png_uint_32 width, png_uint_32 height, int colour_type, int bit_depth,
                    bool has_transparency) {
    std::uint64_t channels = 1;
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            channels = 2;
            break;
        case PNG_COLOR_TYPE_RGB:
            channels = 3;
            break;
        case PNG_COLOR_TYPE_PALETTE:
            channels = has_transparency ? 4 : 3;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            channels = 4;
            break;
        default:
            break;
    }
    const std::uint64_t per_pixel = channels * (bit_depth == 16 ? 2 : 1);
    return height == 0 || width <= kMaxDecodedBytes / per_pixel / height;
}

// Everything that libpng may leave by longjmp happens in here, and `out` lives
// in the caller, so the jump skips no destructor.
bool read_pixels(png_structp png, png_infop info, Source& source, ColourImage& out) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &source, on_read);
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    if (!fits_in_budget(width, height, colour_type, bit_depth,
                        png_get_valid(png, info, PNG_INFO_tRNS) != 0)) {
        remember(source, "picture too big to decode");
        return false;
    }
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (bit_depth == 16) {
        png_set_scale_16(png);
    }
    if ((colour_type & PNG_COLOR_MASK_ALPHA) != 0) {
        png_set_strip_alpha(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    if ((channels != 1 && channels != 3) || row_bytes != std::size_t{width} * channels) {
        remember(source, "unexpected pixel layout");
        return false;
    }
    out.width = width;
    out.height = height;
    out.channels = channels;
    out.pixels.resize(row_bytes * height);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, out.pixels.data() + y * row_bytes, nullptr);
        }
    }
    return true;
}

Result<ColourImage> decode(Source& source, std::span<const std::uint8_t> signature) {
    if (signature.size() < kSignatureBytes ||
        png_sig_cmp(signature.data(), 0, kSignatureBytes) != 0) {
        return Result<ColourImage>::fail("not a PNG file");
    }
    const ReadStructs structs(source);
    if (structs.png == nullptr || structs.info == nullptr) {
        return Result<ColourImage>::fail("out of memory");
    }
    ColourImage image;
    if (!read_pixels(structs.png, structs.info, source, image)) {
        return Result<ColourImage>::fail(source.message.data());
    }
    return Result<ColourImage>::ok(std::move(image));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Result<ColourImage> decode_png(std::span<const std::uint8_t> bytes) {
    Source source;
    source.data = bytes.data();
    source.size = bytes.size();
    source.position = std::min(bytes.size(), kSignatureBytes);
    return decode(source, bytes.first(source.position));
}

Result<ColourImage> decode_png_file(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(open_for_reading(path));
    if (!file) {
        return Result<ColourImage>::fail(std::string("cannot open: ") + std::strerror(errno));
    }
    std::array<std::uint8_t, kSignatureBytes> signature{};
    const std::size_t got = std::fread(signature.data(), 1, signature.size(), file.get());
    Source source;
    source.file = file.get();
    return decode(source, std::span(signature).first(got));
}

}  // namespace turnora::ticket
