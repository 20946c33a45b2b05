// Set operations on regions held as rectangle lists (device units). Results
// are in canonical banded form: rows of equal top and bottom from top to
// bottom, rectangles of a row left to right without overlap or touching,
// vertically adjacent rows with the same spans merged. Two regions covering
// the same pixels therefore compare equal.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace tolvane
