/*
 * Builds a path as parallel arrays of points and type bytes. Each figure begins with a Start
 * point, and a close bit on its last point marks it closed. FNewFigure decides whether the next
 * segment starts a new figure or continues the last one. Adding segments through BeginSegmentAt
 * clears it, while StartFigure, CloseFigure, polygons and Reset set it. Flatten rebuilds the
 * arrays from the transformed, line-only figures that PathFigures returns.
 */
#include "platform/gdiplus/zpGPPath.h"

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/zpGPGeometry.h"

namespace tolvane {

// An invalid mode still constructs a usable path, with the status set and the alternate fill mode.
TGPGraphicsPath::TGPGraphicsPath(TGPFillMode fillMode) : FFillMode(fillMode) {
    if (fillMode != FillModeAlternate && fillMode != FillModeWinding) {
        SetStatus(InvalidParameter);
        FFillMode = FillModeAlternate;
    }
}

// The copy includes FNewFigure, so a clone continues the same open figure.
std::unique_ptr<TGPGraphicsPath> TGPGraphicsPath::Clone() const { return std::make_unique<TGPGraphicsPath>(*this); }

void TGPGraphicsPath::BeginSegmentAt(float x, float y) {
    if (FNewFigure || FPoints.empty()) {
        FPoints.push_back({x, y});
        FTypes.push_back(PathPointTypeStart);
        FNewFigure = false;
    } else if (FPoints.back().X != x || FPoints.back().Y != y) {
        FPoints.push_back({x, y});
        FTypes.push_back(PathPointTypeLine);
    }
}

TGPStatus TGPGraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
    BeginSegmentAt(x1, y1);
    // A zero-length line still adds its end point, so AddLine(5,5,5,5) on a new figure stores two
    // equal points.
    FPoints.push_back({x2, y2});
    FTypes.push_back(PathPointTypeLine);
    return Ok;
}

TGPStatus TGPGraphicsPath::AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    BeginSegmentAt(x1, y1);
    FPoints.insert(FPoints.end(), {{x2, y2}, {x3, y3}, {x4, y4}});
    // Consumers read Bézier points in runs of three after the point where the curve starts.
    FTypes.insert(FTypes.end(), 3, PathPointTypeBezier);
    return Ok;
}

TGPStatus TGPGraphicsPath::AddRectangle(const TGPRectF& r) {
    // An empty rectangle adds nothing and is not an error.
    if (r.Width == 0 || r.Height == 0) return Ok;
    const TGPPointF corners[4] = {{r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height},
                                  {r.X, r.Y + r.Height}};
    return AddPolygon(corners, 4);
}

TGPStatus TGPGraphicsPath::AddPolygon(const TGPPointF* points, int count) {
    // Two points are accepted and make a closed two-point figure.
    if (points == nullptr || count < 2) return SetStatus(InvalidParameter);
    // Setting the flag before adding keeps the polygon from joining the previous figure. Setting
    // it again after keeps later segments from extending the polygon.
    FNewFigure = true;
    BeginSegmentAt(points[0].X, points[0].Y);
    for (int i = 1; i < count; ++i) {
        FPoints.push_back(points[i]);
        FTypes.push_back(PathPointTypeLine);
    }
    // The close bit is ORed in, so the low bits still read as Line.
    FTypes.back() |= PathPointTypeCloseSubpath;
    FNewFigure = true;
    return Ok;
}

TGPStatus TGPGraphicsPath::StartFigure() {
    FNewFigure = true;
    return Ok;
}

TGPStatus TGPGraphicsPath::CloseFigure() {
    // The current figure is the last one, also when a new one is due.
    if (!FPoints.empty()) FTypes.back() |= PathPointTypeCloseSubpath;
    FNewFigure = true;
    return Ok;
}

TGPStatus TGPGraphicsPath::SetFillMode(TGPFillMode mode) {
    if (mode != FillModeAlternate && mode != FillModeWinding) return SetStatus(InvalidParameter);
    FFillMode = mode;
    return Ok;
}

TGPStatus TGPGraphicsPath::Reset() {
    FPoints.clear();
    FTypes.clear();
    FFillMode = FillModeAlternate;
    FNewFigure = true;
    return Ok;
}

TGPStatus TGPGraphicsPath::Flatten(const TGPMatrix* matrix, float flatness) {
    // Without a matrix a default-constructed affine is passed.
    const TGPAffine transform = matrix != nullptr ? matrix->Affine() : TGPAffine{};
    std::vector<TGPFigure> figures;
    // The arrays are cleared only after PathFigures succeeds, so a failure leaves the path as it
    // was.
    if (!PathFigures(*this, transform, flatness, figures)) return SetStatus(OutOfMemory);
    FPoints.clear();
    FTypes.clear();
    for (const TGPFigure& f : figures) {
        for (std::size_t i = 0; i < f.Points.size(); ++i) {
            FPoints.push_back({static_cast<float>(f.Points[i].x), static_cast<float>(f.Points[i].y)});
            // Every Bézier type disappears: each figure becomes one Start point followed by lines.
            FTypes.push_back(i == 0 ? PathPointTypeStart : PathPointTypeLine);
        }
        if (f.Closed) FTypes.back() |= PathPointTypeCloseSubpath;
    }
    // A figure left open stays open for the next segment.
    FNewFigure = figures.empty() || figures.back().Closed;
    return Ok;
}

TGPStatus TGPGraphicsPath::GetBounds(TGPRectF* bounds) const {
    if (bounds == nullptr) return SetStatus(InvalidParameter);
    // An empty path yields an all-zero rectangle and still returns Ok.
    if (FPoints.empty()) {
        *bounds = {};
        return Ok;
    }
    // Seeding from the first point avoids sentinels. Points (2,3) and (-1,5) give {-1, 3, 3, 2}.
    float x0 = FPoints[0].X, x1 = x0, y0 = FPoints[0].Y, y1 = y0;
    for (const TGPPointF& p : FPoints) {
        x0 = std::min(x0, p.X);
        x1 = std::max(x1, p.X);
        y0 = std::min(y0, p.Y);
        y1 = std::max(y1, p.Y);
    }
    *bounds = {x0, y0, x1 - x0, y1 - y0};
    return Ok;
}

}  // namespace tolvane
