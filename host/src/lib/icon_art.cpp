#include "lib/icon_art.h"

#include <algorithm>
#include <cmath>

namespace turnora {

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kNavy{0x08, 0x25, 0x61};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kLightBlue{0x7F, 0xA3, 0xF0};

constexpr double kCornerRadius = 7.0;
constexpr int kSamples = 4;  // per axis, for smooth edges

// The letter: a bar and a stem, in icon coordinates.
bool inside_letter(double x, double y) {
    const bool bar = x >= 8.5 && x < 23.5 && y >= 6.0 && y < 10.0;
    const bool stem = x >= 14.0 && x < 18.0 && y >= 6.0 && y < 21.0;
    return bar || stem;
}

bool inside_square(double x, double y) {
    const double size = kWindowIconSize;
    const double cx = std::clamp(x, kCornerRadius, size - kCornerRadius);
    const double cy = std::clamp(y, kCornerRadius, size - kCornerRadius);
    return std::hypot(x - cx, y - cy) <= kCornerRadius;
}

// Index of the dot that covers (x, y), or -1.
int dot_at(double x, double y) {
    constexpr double kRadius = 1.4;
    for (int i = 0; i < 4; ++i) {
        const double cx = 10.5 + 4.0 * i;
        if (std::hypot(x - cx, y - 26.5) <= kRadius) {
            return i;
        }
    }
    return -1;
}

Rgb mix(Rgb base, Rgb over, double amount) {
    return {base.r + (over.r - base.r) * amount, base.g + (over.g - base.g) * amount,
            base.b + (over.b - base.b) * amount};
}

}  // namespace

IconPixels draw_window_icon() {
    constexpr double kDotOpacity[4] = {1.0, 0.7, 0.45, 0.25};
    IconPixels pixels{};
    for (int py = 0; py < kWindowIconSize; ++py) {
        for (int px = 0; px < kWindowIconSize; ++px) {
            double coverage = 0;
            Rgb colour{0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = px + (sx + 0.5) / kSamples;
                    const double y = py + (sy + 0.5) / kSamples;
                    if (!inside_square(x, y)) {
                        continue;
                    }
                    Rgb sample = kNavy;
                    if (inside_letter(x, y)) {
                        sample = kWhite;
                    } else if (const int dot = dot_at(x, y); dot >= 0) {
                        sample = mix(kNavy, kLightBlue, kDotOpacity[dot]);
                    }
                    coverage += 1;
                    colour = {colour.r + sample.r, colour.g + sample.g, colour.b + sample.b};
                }
            }
            auto* out = &pixels[(static_cast<std::size_t>(py) * kWindowIconSize +
                                 static_cast<std::size_t>(px)) *
                                4];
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

}  // namespace turnora
