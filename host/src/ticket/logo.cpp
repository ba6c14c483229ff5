/*
 * Turns a picture into a printable logo: the dark artwork is cut out, scaled down if it is too
 * large, reduced to black and white and packed as a raster block. The PNG entry point only adds
 * decoding and error texts around the picture one.
 */
#include "ticket/logo.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ticket/dot_bitmap.h"
#include "ticket/lanczos.h"
#include "ticket/png_decode.h"

namespace turnora::ticket {

namespace {

std::size_t round_dots(float value) {
    const long rounded = std::lround(value);
    return rounded < 1 ? 1 : static_cast<std::size_t>(rounded);
}

}  // namespace

DotSize logo_print_size(std::size_t width, std::size_t height) {
    if (width <= kLogoMaxWidth && height <= kLogoMaxHeight) {
        return {width, height};
    }
    // The tighter side decides. For 400 x 300 the factors are 0.5 and 0.8, so the result is 200 x
    // 150.
    const float factor = std::min(static_cast<float>(kLogoMaxWidth) / static_cast<float>(width),
                                  static_cast<float>(kLogoMaxHeight) / static_cast<float>(height));
    return {std::min(round_dots(static_cast<float>(width) * factor), kLogoMaxWidth),
            std::min(round_dots(static_cast<float>(height) * factor), kLogoMaxHeight)};
}

std::optional<std::vector<std::uint8_t>> logo_block_from_image(const GreyImage& image) {
    if (image.width == 0 || image.height == 0) {
        return std::nullopt;
    }
    // Trimming comes before sizing, so white margins take no share of the dot limits. A picture
    // without dark pixels keeps its full area and still gives a block.
    const Region artwork = dark_bounds(image);
    const DotSize size = logo_print_size(artwork.width, artwork.height);
    const GreyImage scaled = resize_lanczos3(image, artwork, size.width, size.height);
    DotBitmap bitmap(size.width, size.height);
    for (std::size_t y = 0; y < size.height; ++y) {
        const std::uint8_t* row = scaled.pixels.data() + y * size.width;
        for (std::size_t x = 0; x < size.width; ++x) {
            if (row[x] < kDarkBelow) {
                bitmap.set_black(x, y);
            }
        }
    }
    return raster_block(bitmap);
}

Result<std::vector<std::uint8_t>> logo_block_from_png_file(const std::filesystem::path& path) {
    using Block = Result<std::vector<std::uint8_t>>;
    const auto decoded = decode_png_file(path);
    if (!decoded) {
        return Block::fail(decoded.error());
    }
    auto block = logo_block_from_image(decoded.value());
    if (!block) {
        return Block::fail("nothing to print");
    }
    return Block::ok(std::move(*block));
}

}  // namespace turnora::ticket
