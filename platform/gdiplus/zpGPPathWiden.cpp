// The outline of a path's stroke (Widen), made by Qt's path stroker.
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QVector>

#include "platform/gdiplus/zpGPPath.h"

namespace tolvane {

namespace {

// Any cap other than round or square, unknown values included, becomes flat. Widen consults only
// the start cap.
Qt::PenCapStyle StrokerCap(TGPLineCap cap) {
    switch (cap) {
        case LineCapRound: return Qt::RoundCap;
        case LineCapSquare: return Qt::SquareCap;
        default: return Qt::FlatCap;
    }
}

Qt::PenJoinStyle StrokerJoin(TGPLineJoin join) {
    switch (join) {
        case LineJoinBevel: return Qt::BevelJoin;
        case LineJoinRound: return Qt::RoundJoin;
        default: return Qt::SvgMiterJoin;
    }
}

// Type bytes are masked to their low three bits. A Bézier point consumes itself and the next two.
// A Bézier run shorter than three points falls through to lineTo. After i += 2, the close bit is
// read from the curve's end point.
QPainterPath ToQt(const std::vector<TGPPointF>& points, const std::vector<std::uint8_t>& types) {
    QPainterPath out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::uint8_t kind = types[i] & PathPointTypeTypeMask;
        if (kind == PathPointTypeStart) {
            out.moveTo(points[i].X, points[i].Y);
        } else if (kind == PathPointTypeBezier && i + 2 < points.size()) {
            out.cubicTo(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X, points[i + 2].Y);
            i += 2;
        } else {
            out.lineTo(points[i].X, points[i].Y);
        }
        if (types[i] & PathPointTypeCloseSubpath) out.closeSubpath();
    }
    return out;
}

}  // namespace

TGPStatus TGPGraphicsPath::Widen(const TGPPen* pen) {
    if (pen == nullptr) return SetStatus(InvalidParameter);
    QPainterPathStroker stroker;
    // Zero or negative pen widths are raised to a tiny positive width.
    stroker.setWidth(std::max(static_cast<double>(pen->GetWidth()), 1e-6));
    stroker.setCapStyle(StrokerCap(pen->GetStartCap()));
    stroker.setJoinStyle(StrokerJoin(pen->GetLineJoin()));
    stroker.setMiterLimit(pen->GetMiterLimit());
    // A dash pattern is passed on only for a non-solid style with a non-empty pattern.
    if (pen->GetDashStyle() != DashStyleSolid && !pen->DashPattern().empty()) {
        QVector<qreal> dashes;
        for (const float v : pen->DashPattern()) dashes.push_back(v);
        stroker.setDashPattern(dashes);
        stroker.setDashOffset(pen->GetDashOffset());
    }
    const QPainterPath outline = stroker.createStroke(ToQt(FPoints, FTypes));
    // The outline is made before Reset clears its source points. The fill mode is set after Reset,
    // because Reset restores alternate.
    Reset();
    FFillMode = FillModeWinding;
    // AddLine and AddBezier need an explicit start point. After a moveTo, StartFigure makes the
    // next segment begin a figure at the point saved below.
    float x = 0, y = 0;  // the current point
    const auto f = [](qreal v) { return static_cast<float>(v); };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo()) {
            StartFigure();
        } else if (e.isLineTo()) {
            AddLine(x, y, f(e.x), f(e.y));
        } else if (e.isCurveTo() && i + 2 < outline.elementCount()) {
            // Qt stores a curve as a CurveTo element followed by two data elements, the second
            // control point and the end.
            const QPainterPath::Element c2 = outline.elementAt(i + 1), end = outline.elementAt(i + 2);
            i += 2;
            AddBezier(x, y, f(e.x), f(e.y), f(c2.x), f(c2.y), f(end.x), f(end.y));
            x = f(end.x), y = f(end.y);
            continue;
        }
        x = f(e.x), y = f(e.y);
    }
    return Ok;
}

}  // namespace tolvane
