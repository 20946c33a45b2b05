// Figures in device space to a pixel region: the pixels whose centres lie
// inside under the even-odd or the nonzero rule (every figure closed).
#pragma once

#include <vector>

#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdiplus/zpGPGeometry.h"

namespace tolvane {

// Above this many edge crossings the region is the figures' bounding box
// (within limit), so a hostile path cannot take unbounded time.
inline constexpr std::size_t kMaxRasterCrossings = 50'000'000;

// The region within limit, canonical (zpRegion.h).
TzpRegion RasterizeFigures(const std::vector<TGPFigure>& figures, bool evenOdd, const TzpRect& limit);

}  // namespace tolvane
