// Curves of the device-context operations as polylines, in logical units:
// for targets that cannot draw them directly (no Bézier records in Windows
// metafiles, no rotated ellipses).
#pragma once

#include <span>
#include <vector>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

struct TzpVertexD {
    double x = 0;
    double y = 0;
};

// The points of an elliptic arc in a box, from the ray through start to the
// ray through end, counterclockwise as seen with y pointing down (the
// default arc direction); equal rays give the whole ellipse. Both ends included.
std::vector<TzpVertexD> FlattenArc(const TzpRect& box, TzpPoint start, TzpPoint end);
// The whole ellipse in the box, as a closed outline (first point not repeated).
std::vector<TzpVertexD> FlattenEllipse(const TzpRect& box);
// A rectangle with rounded corners of the given ellipse size.
std::vector<TzpVertexD> FlattenRoundRect(const TzpRect& box, TzpSize corner);
// Cubic Bézier segments: a start point, then three points per segment.
std::vector<TzpVertexD> FlattenBeziers(std::span<const TzpPoint> points);

}  // namespace tolvane
