// Any bytes as the logo file: decoded to grey within its size promises,
// trimmed to its artwork, resampled, and drawn as a raster block no wider than
// a logo prints.
#include <cstdint>
#include <optional>
#include <vector>

#include "promise.h"
#include "ticket/grey_image.h"
#include "ticket/lanczos.h"
#include "ticket/logo.h"
#include "ticket/png_decode.h"

namespace {

// PNG's header names the size before any pixel is read: bytes 16 to 23.
std::uint64_t declared_pixels(const std::uint8_t* data, std::size_t size) {
    if (size < 24) {
        return 0;
    }
    const auto be32 = [&](std::size_t at) {
        return (std::uint64_t{data[at]} << 24) | (std::uint64_t{data[at + 1]} << 16) |
               (std::uint64_t{data[at + 2]} << 8) | std::uint64_t{data[at + 3]};
    };
    return be32(16) * be32(20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace turnora::ticket;
    using turnora::fuzz::promise;
    // Pictures up to the decoder's own limit are allowed, but drawing one of
    // hundreds of megabytes per input teaches the fuzzer nothing new.
    if (declared_pixels(data, size) > 4'000'000) {
        return 0;
    }
    auto decoded = decode_png(turnora::fuzz::as_bytes(data, size));
    if (!decoded.is_ok()) {
        promise(!decoded.error().empty(), "a refusal says why");
        return 0;
    }
    const GreyImage grey = std::move(decoded).value();
    promise(grey.width > 0 && grey.height > 0, "a picture has pixels");
    promise(grey.pixels.size() == grey.width * grey.height, "one grey value a pixel");

    const Region artwork = dark_bounds(grey);
    promise(artwork.width > 0 && artwork.height > 0 && artwork.x + artwork.width <= grey.width &&
                artwork.y + artwork.height <= grey.height,
            "the artwork lies inside the picture");

    // A resampling to a size picked from the input, up or down.
    const std::size_t width = 1 + data[size - 1] % 64;
    const std::size_t height = 1 + data[size - 2] % 64;
    const GreyImage resized = resize_lanczos3(grey, artwork, width, height);
    promise(resized.width == width && resized.height == height &&
                resized.pixels.size() == width * height,
            "the resampled size is the one asked for");

    const std::optional<std::vector<std::uint8_t>> block = logo_block_from_image(grey);
    if (block) {
        // ESC a 1, GS v 0 0 xL xH yL yH, then the dots.
        const std::vector<std::uint8_t>& b = *block;
        promise(b.size() >= 11 && b[0] == 0x1B && b[1] == 0x61 && b[2] == 0x01 && b[3] == 0x1D &&
                    b[4] == 0x76 && b[5] == 0x30 && b[6] == 0x00,
                "a centred raster block");
        const std::size_t row_bytes = b[7] + 256U * b[8];
        const std::size_t rows = b[9] + 256U * b[10];
        promise(row_bytes >= 1 && row_bytes * 8 <= kLogoMaxWidth + 7, "no wider than a logo");
        promise(rows >= 1 && b.size() == 11 + row_bytes * rows, "as many dots as the header says");
    }
    return 0;
}
