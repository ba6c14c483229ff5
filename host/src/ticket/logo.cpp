#include "ticket/logo.h"

#include <cmath>
#include <system_error>

#include "ticket/dot_bitmap.h"
#include "ticket/lanczos.h"
#include "ticket/png_decode.h"

namespace turnora::ticket {

namespace {

constexpr std::size_t kMaxRasterRows = 65535;

std::size_t round_dots(float value) {
    const long rounded = std::lround(value);
    return rounded < 1 ? 1 : static_cast<std::size_t>(rounded);
}

std::optional<std::filesystem::path> first_existing(
    const std::vector<std::filesystem::path>& candidates) {
    for (const auto& path : candidates) {
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            return path;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::filesystem::path> logo_candidates(const AppHandle& app) {
    std::vector<std::filesystem::path> candidates;
    if (auto installed = app.resolve_resource("icons/logo.png")) {
        candidates.push_back(std::move(*installed));
    }
    candidates.emplace_back("icons/logo.png");
    candidates.emplace_back("host/icons/logo.png");
    candidates.emplace_back("assets/logo.png");
    if (const auto& exe_dir = app.executable_dir()) {
        candidates.push_back(*exe_dir / "icons/logo.png");
    }
    return candidates;
}

DotSize logo_print_size(std::size_t width, std::size_t height) {
    if (width <= kLogoMaxWidth) {
        return {width, height};
    }
    const float factor = static_cast<float>(kLogoMaxWidth) / static_cast<float>(width);
    return {round_dots(static_cast<float>(width) * factor),
            round_dots(static_cast<float>(height) * factor)};
}

std::optional<std::vector<std::uint8_t>> logo_block_from_image(const GreyImage& image) {
    if (image.width == 0 || image.height == 0) {
        return std::nullopt;
    }
    const Region artwork = dark_bounds(image);
    const DotSize size = logo_print_size(artwork.width, artwork.height);
    if (size.height > kMaxRasterRows) {
        return std::nullopt;
    }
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

std::optional<std::vector<std::uint8_t>> logo_raster_block(const AppHandle& app) {
    const auto path = first_existing(logo_candidates(app));
    if (!path) {
        return std::nullopt;
    }
    auto decoded = decode_png_file(*path);
    if (!decoded) {
        return std::nullopt;
    }
    return logo_block_from_image(to_grey(std::move(decoded).value()));
}

}  // namespace turnora::ticket
