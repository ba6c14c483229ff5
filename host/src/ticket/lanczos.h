#pragma once

#include <cstddef>

#include "ticket/grey_image.h"

namespace turnora::ticket {

// Resamples `region` of `source` to `width` x `height` (each at least 1) with
// the Lanczos filter of 3 lobes, one axis after the other (columns first),
// each pass rounded and clamped to 0..255. An axis whose size does not change
// is copied as it is, so a same-size resize returns the region's pixels.
GreyImage resize_lanczos3(const GreyImage& source, const Region& region, std::size_t width,
                          std::size_t height);

}  // namespace turnora::ticket
