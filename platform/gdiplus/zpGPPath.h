// A path of the drawing surface: figures of lines and cubic Bézier curves,
// each open or closed, with a fill mode. Stored as points with a type byte
// per point, as the surface's callers know them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdiplus/zpGPMatrix.h"
#include "platform/gdiplus/zpGPPen.h"
#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

enum TGPPathPointType : std::uint8_t {
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    PathPointTypeTypeMask = 0x07,
    PathPointTypeCloseSubpath = 0x80,
};

// Curves are flattened to within this distance unless told otherwise.
inline constexpr float FlatnessDefault = 0.25f;

class TGPGraphicsPath : public TGdiplusBase {
public:
    explicit TGPGraphicsPath(TGPFillMode fillMode = FillModeAlternate);

    std::unique_ptr<TGPGraphicsPath> Clone() const;

    TGPStatus AddLine(float x1, float y1, float x2, float y2);
    // Start, two control points, end.
    TGPStatus AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    // A closed figure of its own.
    TGPStatus AddRectangle(const TGPRectF& rect);
    TGPStatus AddRectangle(float x, float y, float width, float height) { return AddRectangle({x, y, width, height}); }
    // A closed figure of the given points joined by lines.
    TGPStatus AddPolygon(const TGPPointF* points, int count);
    // The next segment starts a new figure; the current one stays open.
    TGPStatus StartFigure();
    // Closes the current (last) figure; the next segment starts a new one.
    TGPStatus CloseFigure();

    TGPStatus SetFillMode(TGPFillMode mode);
    TGPFillMode GetFillMode() const { return FFillMode; }
    // Empties the path; the fill mode returns to alternate.
    TGPStatus Reset();
    // Maps the points through the matrix (when given) and replaces the
    // curves by lines no farther than flatness from them.
    TGPStatus Flatten(const TGPMatrix* matrix = nullptr, float flatness = FlatnessDefault);

    int GetPointCount() const { return static_cast<int>(FPoints.size()); }
    const std::vector<TGPPointF>& Points() const { return FPoints; }
    const std::vector<std::uint8_t>& Types() const { return FTypes; }
    // Replaces the path by the outline its stroke with the pen covers (the
    // pen's width, caps, join, miter limit and dashes, in the path's own
    // units), filled with the nonzero rule; curves are kept as curves.
    TGPStatus Widen(const TGPPen* pen);
    // Bounds of the points (curves by their control points).
    TGPStatus GetBounds(TGPRectF* bounds) const;

private:
    // Makes sure a figure is open, starting it at (x, y) when a new one is due.
    void BeginSegmentAt(float x, float y);

    std::vector<TGPPointF> FPoints;
    std::vector<std::uint8_t> FTypes;
    TGPFillMode FFillMode;
    bool FNewFigure = true;
};

}  // namespace tolvane
