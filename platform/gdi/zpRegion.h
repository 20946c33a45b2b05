// Set operations on regions held as rectangle lists (device units). Results
// are in canonical banded form: rows of equal top and bottom from top to
// bottom, rectangles of a row left to right without overlap or touching,
// vertically adjacent rows with the same spans merged. Two regions covering
// the same pixels therefore compare equal.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/zpGdiGeometry.h"
#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

// Above this many rectangles a region is replaced by its bounding box, so a
// hostile clip cannot make the combination quadratic in its size.
inline constexpr std::size_t kMaxRegionRects = 1u << 16;

// The canonical form of any rectangle list (empty rectangles dropped).
TzpRegion NormalizeRegion(const TzpRegion& region);
// Combines two regions: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (a minus b) or
// RGN_COPY (a copy of b). Any other mode gives a copy of a.
TzpRegion CombineRegions(const TzpRegion& a, const TzpRegion& b, std::uint32_t mode);
// The smallest rectangle holding the region; empty for an empty region.
TzpRect RegionBounds(const TzpRegion& region);
bool RegionIsEmpty(const TzpRegion& region);
// Every rectangle's edges multiplied by scale and rounded (coordinates
// clamped to 32 bits), canonical.
TzpRegion ScaleRegion(const TzpRegion& region, double scale);
// The common part of two rectangles (empty when they do not meet).
inline TzpRect IntersectRects(const TzpRect& a, const TzpRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// ---- Polygons to regions (zpRegionPolygons.cpp) ----

// A polygon's outline in device units, closed by an edge from its last point
// back to its first.
using TzpOutline = std::vector<TzpVertexD>;

// Above this many edge crossings the region of a set of outlines is their
// bounding box (within the limit), so a hostile path cannot take unbounded time.
inline constexpr std::size_t kMaxRasterCrossings = 50'000'000;

// The pixels within limit whose centres (x + 0.5, y + 0.5) lie inside the
// outlines taken together, canonical: under the even-odd rule a point
// inside an odd number of outlines is inside; under the nonzero rule one
// the outlines wind around a nonzero number of times (an outline inside
// another that winds the other way is a hole, one that winds the same way
// is not). Outlines of fewer than three points enclose nothing.
TzpRegion PolygonsToRegion(std::span<const TzpOutline> outlines, bool evenOdd, const TzpRect& limit);

}  // namespace tolvane
