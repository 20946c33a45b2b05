// The surface's fills and strokes.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/gdi/zpRegion.h"
#include "platform/gdi/zpStockObjects.h"
#include "platform/gdiplus/zpGPGeometry.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/gdiplus/zpGPTarget.h"

namespace tolvane {

namespace {

// Curves are flattened to within this many device pixels.
constexpr double kFlatness = 0.1;
// More dashes than this in one stroke draw it solid.
constexpr std::size_t kMaxDashes = 200'000;

// Maps a line cap to a device-context end-cap style; any cap other than round or square, including
// triangle or anchor caps, is drawn flat.
std::uint32_t CapStyle(int cap) {
    switch (cap) {
        case LineCapRound: return PS_ENDCAP_ROUND;
        case LineCapSquare: return PS_ENDCAP_SQUARE;
        default: return PS_ENDCAP_FLAT;
    }
}

// Any join other than bevel or round, including clipped miter, becomes a miter join; the miter
// limit is set separately on the device context.
std::uint32_t JoinStyle(TGPLineJoin join) {
    switch (join) {
        case LineJoinBevel: return PS_JOIN_BEVEL;
        case LineJoinRound: return PS_JOIN_ROUND;
        default: return PS_JOIN_MITER;
    }
}

Qt::PenCapStyle QtCap(int cap) {
    switch (cap) {
        case LineCapRound: return Qt::RoundCap;
        case LineCapSquare: return Qt::SquareCap;
        default: return Qt::FlatCap;
    }
}

// The SVG miter join falls back to a bevel past the miter limit, matching how the device-context
// path treats over-long miters.
Qt::PenJoinStyle QtJoin(TGPLineJoin join) {
    switch (join) {
        case LineJoinBevel: return Qt::BevelJoin;
        case LineJoinRound: return Qt::RoundJoin;
        default: return Qt::SvgMiterJoin;
    }
}

// A pen counts as dashed only if it has a non-solid style and a non-empty pattern, so a dash style
// without pattern entries strokes solid.
bool IsDashed(const TGPPen& pen) { return pen.GetDashStyle() != DashStyleSolid && !pen.DashPattern().empty(); }

// The dashes of every figure; false when there would be too many.
bool DashFigures(const std::vector<TGPFigure>& figures, const TGPPen& pen, double width,
                 std::vector<std::vector<TGPDevPoint>>& dashes) {
    // Pattern entries are in multiples of the pen width, so a width of 3 turns {2, 1} into dashes
    // of 6 and gaps of 3 device pixels.
    std::vector<double> pattern;
    for (float v : pen.DashPattern()) pattern.push_back(v * width);
    // The offset is also in pen widths: 0.5 with width 4 starts the pattern 2 pixels in.
    const double offset = static_cast<double>(pen.GetDashOffset()) * width;
    for (const TGPFigure& f : figures) {
        if (f.Points.size() < 2) continue;
        // Dashes from all figures go into the one output vector, so the limit applies to their
        // total. On false the vector may hold a partial set, which callers ignore because they
        // then stroke solid.
        if (!SplitDashes(f.Points, f.Closed, pattern, offset, kMaxDashes, dashes) || dashes.size() > kMaxDashes)
            return false;
    }
    return true;
}

}  // namespace

// Translucent colours and any non-normal blend mode go through a layer. A fully transparent colour
// never does, and neither does anything when nothing would be drawn.
bool TGPGraphics::NeedsLayer(TARGB color) const {
    const std::uint32_t a = GetAlpha(color);
    return a > 0 && (a < 255 || FSettings.Blend != TzpBlendMode::Normal) && Draws();
}

// World-unit pens follow the full world transform; other units are converted to pixels at the
// vertical DPI and then scaled only by the base transform. For example, a 2-unit world pen under a
// mean scale of 1.5 is 3 pixels wide.
double TGPGraphics::PenDeviceWidth(const TGPPen& pen) const {
    const double width = std::fabs(static_cast<double>(pen.GetWidth()));
    if (pen.GetUnit() == UnitWorld) return width * WorldToDevice().MeanScale();
    return width * UnitToPixels(pen.GetUnit(), FDC.DpiY()) * FBase.MeanScale();
}

// Fills in the device context's fine mapping with no outline, so the fill is not widened by a pen.
void TGPGraphics::FillFigures(const std::vector<TGPFigure>& figures, TGPFillMode mode, TColorRef color) {
    std::vector<TzpPoint> points;
    std::vector<std::uint32_t> counts;
    for (const TGPFigure& f : figures) {
        // A figure with fewer than three points has no area and is skipped.
        if (f.Points.size() < 3) continue;
        for (const TGPDevPoint& p : f.Points) points.push_back(Fine(p.x, p.y));
        counts.push_back(static_cast<std::uint32_t>(f.Points.size()));
    }
    if (counts.empty()) return;
    // The points are already in fine units, so this mapping must be active before any drawing
    // call.
    UseMapping(TMapping::Fine);
    FDC.SelectStockObject(NULL_PEN);
    FDC.SetBrush({BS_SOLID, color, 0});
    FDC.SetPolyFillMode(mode == FillModeWinding ? WINDING : ALTERNATE);
    // Several figures go through one call, so the fill rule sees them together and an inner figure
    // can cut a hole in an outer one.
    if (counts.size() == 1)
        FDC.Polygon(points);
    else
        FDC.PolyPolygon(points, counts);
}

void TGPGraphics::StrokeFigures(const std::vector<TGPFigure>& figures, const TGPPen& pen, TColorRef color) {
    // A stroke is at least one device pixel wide; dashes scale with what is drawn.
    const double width = std::max(PenDeviceWidth(pen), 1.0);
    std::vector<std::vector<TGPDevPoint>> dashes;
    // Dashing that fails because there would be too many dashes leaves the stroke solid.
    const bool dashed = IsDashed(pen) && DashFigures(figures, pen, width, dashes);

    // What to draw, in the device context's units. Device contexts centre a
    // line of an odd number of pixels on the pixel below and right of its
    // coordinate (a one-pixel line at y covers the row below y) and split
    // one of an even number by it; the surface's coordinates are pixel
    // corners, so odd widths move up and left by half a pixel.
    const double shift = std::llround(width) % 2 != 0 ? 0.5 : 0.0;
    // Odd-width example: width 1 or 2.6 rounds to an odd number, so points move by half a pixel.
    // Widths 2 and 4 stay in place.
    enum class TKind : std::uint8_t { Line, Closed, Curve };
    std::vector<std::pair<TKind, std::vector<TzpPoint>>> shapes;
    const auto add = [&](TKind kind, const std::vector<TGPDevPoint>& pts) {
        std::vector<TzpPoint> fine;
        fine.reserve(pts.size());
        for (const TGPDevPoint& p : pts) fine.push_back(Fine(p.x - shift, p.y - shift));
        shapes.emplace_back(kind, std::move(fine));
    };
    if (dashed) {
        for (const auto& dash : dashes)
            if (dash.size() >= 2) add(TKind::Line, dash);
    } else {
        for (const TGPFigure& f : figures) {
            if (f.Points.size() < 2) continue;
            // A closed figure draws as a polygon so it gets a join at its start. An open figure
            // made only of curves keeps its Bézier points. A two-point closed figure goes out and
            // back, and anything else is a polyline.
            if (f.Closed && f.Points.size() >= 3)
                add(TKind::Closed, f.Points);
            else if (f.CurvesOnly && !f.Closed)
                add(TKind::Curve, f.Curve);
            else if (f.Closed)  // two points closed: there and back
                add(TKind::Line, {f.Points[0], f.Points[1], f.Points[0]});
            else
                add(TKind::Line, f.Points);
        }
    }
    // Nothing is selected unless something is drawn with it (a recorder
    // would otherwise create the pen later, under another mapping).
    if (shapes.empty()) return;

    TzpLogPen logPen;
    // Every dash gets the dash cap at both ends, round or flat. A solid stroke uses the pen's
    // start cap for the whole line.
    const int cap = dashed ? (pen.GetDashCap() == DashCapRound ? LineCapRound : LineCapFlat) : pen.GetStartCap();
    logPen.Style = PS_GEOMETRIC | PS_SOLID | CapStyle(cap) | JoinStyle(pen.GetLineJoin());
    // Fine logical units are sixteenths of a pixel, so a 1.5-pixel pen is 24 units wide.
    logPen.Width = RoundToInt32(width * 16);
    logPen.Color = color;
    UseMapping(TMapping::Fine);
    FDC.SetMiterLimit(pen.GetMiterLimit());
    FDC.SetPen(logPen);
    // The null brush keeps polygons drawn for closed figures from being filled.
    FDC.SelectStockObject(NULL_BRUSH);
    for (const auto& [kind, points] : shapes) {
        switch (kind) {
            case TKind::Closed: FDC.Polygon(points); break;
            case TKind::Curve: FDC.PolyBezier(points); break;
            default: FDC.Polyline(points);
        }
    }
}

// Paints with antialiasing into an image over the figures' device bounds. The result either
// replaces the target's pixels or is alpha-blended as a layer.
void TGPGraphics::BlendFigures(const std::vector<TGPFigure>& figures, bool fill, TGPFillMode mode, const TGPPen* pen,
                               TARGB color) {
    // A fill has no pen, so its width is zero.
    const double width = pen != nullptr ? std::max(PenDeviceWidth(*pen), 1.0) : 0.0;
    // Miters may reach half the width times the miter limit beyond a point, plus 2 pixels for
    // antialiasing. For example, width 4 with limit 10 gives a margin of 22. A limit below 1
    // counts as 1.
    const double margin = pen != nullptr ? width * std::max(1.0f, pen->GetMiterLimit()) / 2 + 2 : 1;
    const TzpRect area = LayerArea(figures, margin);
    if (area.IsEmpty()) return;
    // Normal blending on a bitmap paints over a copy of the target's pixels;
    // everything else paints a transparent layer.
    const bool overTarget = TargetImage(FDC) != nullptr && FSettings.Blend == TzpBlendMode::Normal;
    // A copy of the target's pixels is painted one-to-one; only a layer may be denser than the
    // device.
    const double density = overTarget ? 1.0 : EffectiveLayerDensity(area);
    QImage patch;
    if (overTarget) {
        patch = TargetPixels(area);
    } else {
        patch = QImage(std::max(1, static_cast<int>(std::lround(area.Width() * density))),
                       std::max(1, static_cast<int>(std::lround(area.Height() * density))),
                       QImage::Format_ARGB32_Premultiplied);
        if (!patch.isNull()) patch.fill(Qt::transparent);
    }
    // A failed allocation, or no target pixels to copy, draws nothing.
    if (patch.isNull()) return;
    {
        QPainter painter(&patch);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Scale then translate: area coordinates first move to the patch origin and are then
        // scaled to patch pixels.
        painter.scale(static_cast<double>(patch.width()) / area.Width(), static_cast<double>(patch.height()) / area.Height());
        painter.translate(-area.left, -area.top);
        const QColor qcolor = QColor::fromRgba(color);
        // Expects at least one point; callers pass only figures with three or more points for
        // fills and two or more for strokes.
        const auto toPath = [](const std::vector<TGPDevPoint>& pts, bool closed) {
            QPainterPath path;
            path.moveTo(pts[0].x, pts[0].y);
            for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].x, pts[i].y);
            if (closed) path.closeSubpath();
            return path;
        };
        if (fill) {
            QPainterPath path;
            path.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
            for (const TGPFigure& f : figures)
                if (f.Points.size() >= 3) path.addPath(toPath(f.Points, true));
            painter.fillPath(path, qcolor);
        } else {
            std::vector<std::vector<TGPDevPoint>> dashes;
            const bool dashed = IsDashed(*pen) && DashFigures(figures, *pen, width, dashes);
            // Caps follow the same rule as the device-context stroke.
            const int cap = dashed ? (pen->GetDashCap() == DashCapRound ? LineCapRound : LineCapFlat) : pen->GetStartCap();
            QPen qpen(qcolor, width, Qt::SolidLine, QtCap(cap), QtJoin(pen->GetLineJoin()));
            qpen.setMiterLimit(pen->GetMiterLimit());
            painter.setPen(qpen);
            painter.setBrush(Qt::NoBrush);
            QPainterPath path;
            if (dashed) {
                for (const auto& dash : dashes)
                    if (dash.size() >= 2) path.addPath(toPath(dash, false));
            } else {
                for (const TGPFigure& f : figures)
                    if (f.Points.size() >= 2) path.addPath(toPath(f.Points, f.Closed));
            }
            painter.drawPath(path);
        }
    }
    // The copied pixels already hold the background, so they go back as an opaque image. A layer
    // is alpha-blended with the current blend mode.
    if (overTarget)
        PutImage(patch, area, nullptr);
    else
        DrawLayer(patch, area);
}

TzpRect TGPGraphics::LayerArea(const std::vector<TGPFigure>& figures, double margin) const {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const TGPFigure& f : figures)
        for (const TGPDevPoint& p : f.Points) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    // Figures without points leave the minimum above the maximum, giving an empty area.
    if (minX > maxX) return {};
    TzpRect area{RoundToInt32(std::floor(minX - margin)), RoundToInt32(std::floor(minY - margin)),
                 RoundToInt32(std::ceil(maxX + margin)), RoundToInt32(std::ceil(maxY + margin))};
    TzpRect limit = FDC.DeviceRect();
    if (FClip) limit = IntersectRects(limit, RegionBounds(*FClip));
    area = IntersectRects(area, limit);
    return area.IsEmpty() ? TzpRect{} : area;
}

// Missing arguments set an invalid-parameter status. A surface that cannot draw returns Ok without
// drawing. Failure to flatten the path reports out of memory.
TGPStatus TGPGraphics::FillPath(const TGPBrush* brush, const TGPGraphicsPath* path) {
    if (brush == nullptr || path == nullptr) return SetStatus(InvalidParameter);
    if (!CanDraw()) return Ok;
    std::vector<TGPFigure> figures;
    if (!PathFigures(*path, WorldToDevice(), kFlatness, figures)) return SetStatus(OutOfMemory);
    const TARGB color = brush->PaintColor();
    if (NeedsLayer(color)) {
        BlendFigures(figures, true, path->GetFillMode(), nullptr, color);
    } else if (const auto opaque = OpaqueColor(color)) {
        FillFigures(figures, path->GetFillMode(), *opaque);
    }
    return Ok;
}

TGPStatus TGPGraphics::DrawPath(const TGPPen* pen, const TGPGraphicsPath* path) {
    if (pen == nullptr || path == nullptr) return SetStatus(InvalidParameter);
    if (!CanDraw()) return Ok;
    std::vector<TGPFigure> figures;
    if (!PathFigures(*path, WorldToDevice(), kFlatness, figures)) return SetStatus(OutOfMemory);
    const TARGB color = pen->PaintColor();
    if (NeedsLayer(color)) {
        // The fill mode is not used when stroking.
        BlendFigures(figures, false, FillModeAlternate, pen, color);
    } else if (const auto opaque = OpaqueColor(color)) {
        StrokeFigures(figures, *pen, *opaque);
    }
    return Ok;
}

// The rectangle and line helpers build a temporary path, so they share the path methods' checks
// and layering.
TGPStatus TGPGraphics::FillRectangle(const TGPBrush* brush, float x, float y, float width, float height) {
    TGPGraphicsPath path;
    path.AddRectangle(x, y, width, height);
    return FillPath(brush, &path);
}

TGPStatus TGPGraphics::DrawRectangle(const TGPPen* pen, float x, float y, float width, float height) {
    TGPGraphicsPath path;
    path.AddRectangle(x, y, width, height);
    return DrawPath(pen, &path);
}

TGPStatus TGPGraphics::DrawLine(const TGPPen* pen, float x1, float y1, float x2, float y2) {
    TGPGraphicsPath path;
    path.AddLine(x1, y1, x2, y2);
    return DrawPath(pen, &path);
}

}  // namespace tolvane
