// Figures in device space to a pixel region: the pixels whose centres lie
// inside under the even-odd or the nonzero rule (every figure closed), as
// the device context's region code makes it (PolygonsToRegion, zpRegion.h).
#pragma once

#include <vector>

#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdi/zpRegion.h"
#include "platform/gdiplus/zpGPGeometry.h"

namespace tolvane {

// The region within limit, canonical (zpRegion.h).
TzpRegion RasterizeFigures(const std::vector<TGPFigure>& figures, bool evenOdd, const TzpRect& limit);

}  // namespace tolvane
