/*
 * Draws the application's icon from one set of shapes, either as RGBA pixels of a chosen size or
 * as SVG text. Both ways read the same constants, measured in the art's own units, so a change to
 * a shape or colour reaches both. The pixel path samples each pixel at several points and averages
 * them; the SVG path writes the shapes in painting order.
 */
#include "lib/icon_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace turnora {

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kNavy{0x08, 0x25, 0x61};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kLightBlue{0x7F, 0xA3, 0xF0};

constexpr double kUnits = kWindowIconSize;  // the art's own square
constexpr double kCornerRadius = 7.0;
// 4 by 4 gives 16 samples a pixel, so alpha moves in steps of a sixteenth: 8 covered samples give
// 127.5, rounded to 128.
constexpr int kSamples = 4;  // per axis and pixel, for smooth edges

struct Box {
    double x, y, width, height;
    [[nodiscard]] bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// The letter: a bar and a stem.
constexpr Box kBar{8.5, 6.0, 15.0, 4.0};
constexpr Box kStem{14.0, 6.0, 4.0, 15.0};

constexpr int kDots = 4;
constexpr double kDotRadius = 1.4;
constexpr double kDotY = 26.5;
constexpr double kDotOpacity[kDots] = {1.0, 0.7, 0.45, 0.25};
constexpr double dot_x(int i) {
    // The centres are 10.5, 14.5, 18.5 and 22.5. The spacing of 4 exceeds the diameter of 2.8, so
    // dots never overlap and the first hit in dot_at is the only one.
    return 10.5 + 4.0 * i;
}

bool inside_square(double x, double y) {
    // Clamping finds the nearest point of an inner square set in by the radius. Away from the
    // corners this leaves straight edges; near one it leaves an arc. (1, 1) clamps to (7, 7),
    // about 8.5 away and so outside, while (1, 7) is 6 away and inside.
    const double cx = std::clamp(x, kCornerRadius, kUnits - kCornerRadius);
    const double cy = std::clamp(y, kCornerRadius, kUnits - kCornerRadius);
    return std::hypot(x - cx, y - cy) <= kCornerRadius;
}

// Index of the dot that covers (x, y), or -1.
int dot_at(double x, double y) {
    for (int i = 0; i < kDots; ++i) {
        if (std::hypot(x - dot_x(i), y - kDotY) <= kDotRadius) {
            return i;
        }
    }
    return -1;
}

Rgb mix(Rgb base, Rgb over, double amount) {
    return {base.r + (over.r - base.r) * amount, base.g + (over.g - base.g) * amount,
            base.b + (over.b - base.b) * amount};
}

std::string hex(Rgb colour) {
    // Room for "#", six digits and the terminator, so each component must lie within 0 to 255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(colour.r),
                  static_cast<unsigned>(colour.g), static_cast<unsigned>(colour.b));
    return text;
}

std::string number(double value) {
    char text[32];
    // %g drops trailing zeros: 15.0 becomes "15" and 0.45 stays "0.45".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<std::uint8_t> draw_icon(int size) {
    // A size of zero or less is drawn as one pixel, which keeps the division below from dividing
    // by zero.
    const auto side = static_cast<std::size_t>(std::max(size, 1));
    const double scale = kUnits / static_cast<double>(side);
    std::vector<std::uint8_t> pixels(side * side * 4, 0);
    for (std::size_t py = 0; py < side; ++py) {
        for (std::size_t px = 0; px < side; ++px) {
            double coverage = 0;
            Rgb colour{0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel along each axis,
                    // then are scaled to the art's units.
                    const double x = (static_cast<double>(px) + (sx + 0.5) / kSamples) * scale;
                    const double y = (static_cast<double>(py) + (sy + 0.5) / kSamples) * scale;
                    if (!inside_square(x, y)) {
                        continue;
                    }
                    Rgb sample = kNavy;
                    if (kBar.contains(x, y) || kStem.contains(x, y)) {
                        sample = kWhite;
                    } else if (const int dot = dot_at(x, y); dot >= 0) {
                        // The dot is blended into the navy here, so the sample is opaque; the SVG
                        // gets the same look from fill-opacity over its navy square.
                        sample = mix(kNavy, kLightBlue, kDotOpacity[dot]);
                    }
                    coverage += 1;
                    colour = {colour.r + sample.r, colour.g + sample.g, colour.b + sample.b};
                }
            }
            auto* out = &pixels[(py * side + px) * 4];
            // The colour is divided by the covered samples, not by 16, so an edge pixel keeps its
            // full colour and only alpha fades. A pixel with no coverage stays all zero and skips
            // the division.
            if (coverage > 0) {
                out[0] = static_cast<std::uint8_t>(std::lround(colour.r / coverage));
                out[1] = static_cast<std::uint8_t>(std::lround(colour.g / coverage));
                out[2] = static_cast<std::uint8_t>(std::lround(colour.b / coverage));
                out[3] = static_cast<std::uint8_t>(
                    std::lround(255.0 * coverage / (kSamples * kSamples)));
            }
        }
    }
    return pixels;
}

IconPixels draw_window_icon() {
    const std::vector<std::uint8_t> drawn = draw_icon(kWindowIconSize);
    IconPixels pixels{};
    // std::copy checks no bounds: IconPixels must hold kWindowIconSize squared times 4 bytes.
    std::copy(drawn.begin(), drawn.end(), pixels.begin());
    return pixels;
}

std::string icon_svg() {
    const std::string units = number(kUnits);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + units +
                      "\" height=\"" + units + "\" viewBox=\"0 0 " + units + " " + units + "\">\n";
    // SVG paints later elements over earlier ones, so the background has to come before the letter
    // and the dots.
    svg += "  <rect width=\"" + units + "\" height=\"" + units + "\" rx=\"" +
           number(kCornerRadius) + "\" fill=\"" + hex(kNavy) + "\"/>\n";
    for (const Box& box : {kBar, kStem}) {
        svg += "  <rect x=\"" + number(box.x) + "\" y=\"" + number(box.y) + "\" width=\"" +
               number(box.width) + "\" height=\"" + number(box.height) + "\" fill=\"" +
               hex(kWhite) + "\"/>\n";
    }
    for (int i = 0; i < kDots; ++i) {
        svg += "  <circle cx=\"" + number(dot_x(i)) + "\" cy=\"" + number(kDotY) + "\" r=\"" +
               number(kDotRadius) + "\" fill=\"" + hex(kLightBlue) + "\" fill-opacity=\"" +
               number(kDotOpacity[i]) + "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace turnora
