// The clip of a page at the resolution of its output, carried in a comment
// record just before the clip record it refines. A page is recorded in
// device pixels of the reference resolution, so a clip region there has
// edges in steps of those pixels: at 300 dpi a curved clip (a photograph
// cropped to a circle, a shading clipped to a path) would come out
// stair-stepped. The recording surface rasterizes the clip once more at the
// output's resolution and puts it here; readers that know the comment use
// it in place of the region of the next clip record, others ignore it.
//
// Layout (little-endian): the tag kFineClipTag; the scale (fine units per
// device pixel) as a 32-bit count of 1/65536; the rectangle count (32-bit);
// each rectangle as four signed 32-bit numbers (left, top, right, bottom).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

inline constexpr std::string_view kFineClipTag = "TolvaneFineClip1";

struct TzpFineClip {
    double Scale = 1;  // fine units per device pixel (above 1)
    TzpRegion Region;  // in fine units
};

std::vector<std::uint8_t> EncodeFineClip(double scale, const TzpRegion& region);
// Nothing for any other comment and for malformed data (a scale of 1 or
// below or above 64, a count the data does not hold, more than
// kMaxRegionRects rectangles).
std::optional<TzpFineClip> DecodeFineClip(std::span<const std::uint8_t> data);

}  // namespace tolvane
