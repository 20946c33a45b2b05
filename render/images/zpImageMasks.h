// Transparency of images: stencil masks from 1-component samples, colour-key
// masks from raw samples, and the alpha of a mask put onto an image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/zpRasterImage.h"

namespace tolvane {

// A stencil mask from samples of one component: rfARGB32, opaque black
// where the decoded sample is 0 (painted), transparent elsewhere.
TzpRasterImage BuildStencilMask(std::span<const std::uint8_t> data, int width, int height, int bpc,
                        std::span<const double> decode);

// Alpha 0 for the pixels whose every raw sample lies in its [min, max] pair
// of ranges (2 × components numbers), 255 elsewhere: rfAlpha8.
TzpRasterImage BuildColorKeyMask(std::span<const std::uint8_t> data, int width, int height, int components, int bpc,
                         std::span<const std::int64_t> ranges);

// The image with the mask's coverage as alpha (the mask scaled to the
// image's size by nearest neighbour when they differ): rfARGB32.
// Coverage: the alpha of a mask that has one (stencils, colour keys), else
// its gray level (soft masks).
TzpRasterImage ApplyMask(const TzpRasterImage& image, const TzpRasterImage& mask);

}  // namespace tolvane
