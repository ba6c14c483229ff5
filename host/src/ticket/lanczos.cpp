/*
 * Resizes a region of a grey picture in two separate passes, one along each axis, with integer
 * arithmetic for the pixels. axis_weights does the floating-point work once per axis, so every
 * row, or every column, shares the same table of weights. resize_lanczos3 crops or resamples the
 * columns first, which leaves a picture holding just the region, and the row pass then works on
 * the whole of that.
 */
#include "ticket/lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace turnora::ticket {

namespace {

constexpr int kWeightBits = 16;
// 1.0 in fixed point. White under weights that add up to this gives 255 * 65536 = 16711680, which
// leaves a signed 32-bit sum ample room for the overshoot of the negative lobes.
constexpr std::int32_t kWeightOne = 1 << kWeightBits;
constexpr double kLobes = 3.0;

// Sines of an angle that grows by a fixed step, by rotation: two sine and
// cosine calls for a whole row of filter taps instead of two a tap.
class SineWalk {
  public:
    SineWalk(double start, double step)
        : sin_(std::sin(start)),
          cos_(std::cos(start)),
          step_sin_(std::sin(step)),
          step_cos_(std::cos(step)) {}
    [[nodiscard]] double sin() const { return sin_; }
    // Adds the step by the angle sum formulas. Both new values need the old sine, so it is
    // replaced last.
    void advance() {
        const double next_sin = sin_ * step_cos_ + cos_ * step_sin_;
        cos_ = cos_ * step_cos_ - sin_ * step_sin_;
        sin_ = next_sin;
    }

  private:
    double sin_;
    double cos_;
    double step_sin_;
    double step_cos_;
};

// For each output position along one axis: the first input index it reads and
// its fixed-point weights, which add up to exactly kWeightOne.
struct AxisWeights {
    std::vector<std::size_t> first;
    std::vector<std::size_t> offset;  // into `weights`, one more entry than outputs
    std::vector<std::int32_t> weights;
};

// When shrinking, the kernel is stretched by the ratio so that it averages over all the input it
// stands for; when enlarging it keeps its natural width. From 400 to 200 the ratio is 2 and the
// support 6, so output 0 has its centre at 1.0 and reads inputs 0 to 6. Both sizes must be at
// least 1.
AxisWeights axis_weights(std::size_t in_size, std::size_t out_size) {
    const double ratio = static_cast<double>(in_size) / static_cast<double>(out_size);
    const double filter_scale = std::max(ratio, 1.0);
    const double support = kLobes * filter_scale;
    AxisWeights axis;
    axis.first.reserve(out_size);
    axis.offset.reserve(out_size + 1);
    axis.offset.push_back(0);
    std::vector<double> raw;
    for (std::size_t i = 0; i < out_size; ++i) {
        const double centre = (static_cast<double>(i) + 0.5) * ratio;
        // Clamped to 0 while still a double, since converting a negative value to an unsigned type
        // is undefined.
        const auto lo = static_cast<std::size_t>(std::max(0.0, std::floor(centre - support)));
        // One past the last tap: at least one tap is kept, and none lies beyond the input.
        const auto hi =
            std::clamp(static_cast<std::size_t>(std::ceil(centre + support)), lo + 1, in_size);
        // Tap k sits at x = (k + 0.5 - centre) / filter_scale; the kernel is
        // 3 sin(pi x) sin(pi x / 3) / (pi x)^2 inside |x| < 3, 1 at 0.
        const double x0 = (static_cast<double>(lo) + 0.5 - centre) / filter_scale;
        const double step = 1.0 / filter_scale;
        SineWalk full(std::numbers::pi * x0, std::numbers::pi * step);
        SineWalk third(std::numbers::pi * x0 / kLobes, std::numbers::pi * step / kLobes);
        raw.clear();
        double sum = 0.0;
        for (std::size_t k = lo; k < hi; ++k, full.advance(), third.advance()) {
            const double x = x0 + static_cast<double>(k - lo) * step;
            double w = 0.0;
            // The formula would divide zero by zero at the centre, where its limit is 1.
            if (std::abs(x) < 1e-9) {
                w = 1.0;
            } else if (std::abs(x) < kLobes) {
                const double px = std::numbers::pi * x;
                w = kLobes * full.sin() * third.sin() / (px * px);
            }
            // Taps outside the lobes are stored with weight 0, so the weights stay in step with
            // consecutive input indexes.
            raw.push_back(w);
            sum += w;
        }
        // Rounding may leave the sum a little off; the largest weight takes the
        // difference so that a flat area keeps its exact grey.
        const std::size_t start = axis.weights.size();
        std::size_t largest = start;
        std::int32_t total = 0;
        // Dividing by the sum also makes up for taps cut off at the edges of the picture, which
        // would otherwise darken or brighten there.
        for (const double w : raw) {
            axis.weights.push_back(
                static_cast<std::int32_t>(std::floor(w / sum * kWeightOne + 0.5)));
            if (axis.weights.back() > axis.weights[largest]) {
                largest = axis.weights.size() - 1;
            }
            total += axis.weights.back();
        }
        axis.weights[largest] += kWeightOne - total;
        axis.first.push_back(lo);
        // The end of this output's weights is the start of the next one's, so output i owns
        // offset[i] up to offset[i + 1].
        axis.offset.push_back(axis.weights.size());
    }
    return axis;
}

// Adding half of kWeightOne before the shift rounds to nearest. Negative lobes can push a sum
// below 0 or above 255 next to a sharp edge, and without the clamp the cast would wrap it round.
std::uint8_t to_pixel(std::int32_t accumulated) {
    const std::int32_t rounded = (accumulated + kWeightOne / 2) >> kWeightBits;
    return static_cast<std::uint8_t>(std::clamp(rounded, 0, 255));
}

GreyImage crop(const GreyImage& source, const Region& region) {
    GreyImage out{region.width, region.height,
                  std::vector<std::uint8_t>(region.width * region.height)};
    for (std::size_t y = 0; y < region.height; ++y) {
        const std::uint8_t* from = source.pixels.data() + (region.y + y) * source.width + region.x;
        std::copy(from, from + region.width,
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(y * region.width));
    }
    return out;
}

// The weights are computed for the region's width and `in` starts at its left edge, so pixels
// outside the region never bleed into the result.
GreyImage resample_columns(const GreyImage& source, const Region& region, std::size_t width) {
    const AxisWeights axis = axis_weights(region.width, width);
    GreyImage out{width, region.height, std::vector<std::uint8_t>(width * region.height)};
    for (std::size_t y = 0; y < region.height; ++y) {
        const std::uint8_t* in = source.pixels.data() + (region.y + y) * source.width + region.x;
        std::uint8_t* row = out.pixels.data() + y * width;
        for (std::size_t i = 0; i < width; ++i) {
            const std::uint8_t* taps = in + axis.first[i];
            std::int32_t acc = 0;
            for (std::size_t k = axis.offset[i]; k < axis.offset[i + 1]; ++k, ++taps) {
                acc += axis.weights[k] * *taps;
            }
            row[i] = to_pixel(acc);
        }
    }
    return out;
}

// Adds up whole input rows, each times its weight, into one accumulator a column. This walks the
// memory in order instead of jumping a row for each tap.
GreyImage resample_rows(const GreyImage& source, std::size_t height) {
    const AxisWeights axis = axis_weights(source.height, height);
    const std::size_t width = source.width;
    GreyImage out{width, height, std::vector<std::uint8_t>(width * height)};
    std::vector<std::int32_t> acc(width);
    for (std::size_t j = 0; j < height; ++j) {
        std::fill(acc.begin(), acc.end(), 0);
        const std::uint8_t* in = source.pixels.data() + axis.first[j] * width;
        for (std::size_t k = axis.offset[j]; k < axis.offset[j + 1]; ++k, in += width) {
            const std::int32_t w = axis.weights[k];
            for (std::size_t x = 0; x < width; ++x) {
                acc[x] += w * in[x];
            }
        }
        std::uint8_t* row = out.pixels.data() + j * width;
        for (std::size_t x = 0; x < width; ++x) {
            row[x] = to_pixel(acc[x]);
        }
    }
    return out;
}

}  // namespace

GreyImage resize_lanczos3(const GreyImage& source, const Region& region, std::size_t width,
                          std::size_t height) {
    GreyImage columns =
        width == region.width ? crop(source, region) : resample_columns(source, region, width);
    if (height == region.height) {
        return columns;
    }
    return resample_rows(columns, height);
}

}  // namespace turnora::ticket
