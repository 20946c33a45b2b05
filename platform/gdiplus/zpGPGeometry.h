// Geometry inside the drawing surface: a path split into figures, mapped
// into device space and flattened; dash splitting of polylines.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/gdiplus/zpGPMatrix.h"
#include "platform/gdiplus/zpGPPath.h"

namespace tolvane {

struct TGPDevPoint {
    double x = 0;
    double y = 0;
};

struct TGPFigure {
    // The flattened outline (for a closed figure the closing segment is implied).
    std::vector<TGPDevPoint> Points;
    bool Closed = false;
    // Set when the figure is one start point followed only by curves; then
    // Curve holds the mapped start, control and end points (1 + 3n).
    bool CurvesOnly = false;
    std::vector<TGPDevPoint> Curve;
};

// Above this many flattened points a path is not drawn (a hostile path
// cannot exhaust memory).
inline constexpr std::size_t kMaxFlattenedPoints = 4'000'000;

// Appends the points of the cubic curve after p0 (p0 itself not included),
// no farther than tolerance from the curve.
void FlattenBezier(const TGPDevPoint& p0, const TGPDevPoint& p1, const TGPDevPoint& p2, const TGPDevPoint& p3,
                   double tolerance, std::vector<TGPDevPoint>& out);

// The figures of the path, every point mapped through transform and curves
// flattened to tolerance. Figures with a point that is not finite are dropped;
// false when the path exceeds kMaxFlattenedPoints.
bool PathFigures(const TGPGraphicsPath& path, const TGPAffine& transform, double tolerance,
                 std::vector<TGPFigure>& figures);

// Splits a polyline (closed: with its closing segment) into the dashes of
// a pattern of lengths (dash, gap, dash, ...) starting offset into it. Each
// dash is an open polyline. False when the dashes would exceed maxDashes.
bool SplitDashes(const std::vector<TGPDevPoint>& points, bool closed, const std::vector<double>& pattern,
                 double offset, std::size_t maxDashes, std::vector<std::vector<TGPDevPoint>>& dashes);

}  // namespace tolvane
