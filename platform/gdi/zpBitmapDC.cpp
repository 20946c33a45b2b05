#include "platform/gdi/zpBitmapDC.h"

#include <QRegion>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "platform/gdi/zpQtGdiObjects.h"

namespace tolvane {

namespace {

// Binary raster operations (the pen and brush mix) that change what is drawn.
enum : std::uint32_t { R2_BLACK = 1, R2_NOTCOPYPEN = 4, R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_NOP = 11,
                       R2_MERGEPEN = 15, R2_WHITE = 16 };

constexpr double kMaxCoordinate = 1e12;  // beyond this a mapping is treated as degenerate

QTransform ToQTransform(const TzpAffine& a) { return QTransform(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy); }

bool IsFinite(const TzpAffine& a) {
    for (const double v : {a.m11, a.m12, a.m21, a.m22, a.dx, a.dy}) {
        if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
    }
    return true;
}

QPointF ToQ(TzpPoint p) { return QPointF(p.x, p.y); }

// The points of each figure of a poly-figure call, or nothing when the counts
// ask for more points than there are.
std::vector<std::span<const TzpPoint>> Figures(std::span<const TzpPoint> points,
                                               std::span<const std::uint32_t> counts) {
    std::vector<std::span<const TzpPoint>> figures;
    std::size_t at = 0;
    for (const std::uint32_t count : counts) {
        if (count > points.size() - at) return {};
        figures.push_back(points.subspan(at, count));
        at += count;
    }
    return figures;
}

TColorRef MixedColor(TColorRef color, std::uint32_t rop2) {
    switch (rop2) {
        case R2_BLACK: return RGBColor(0, 0, 0);
        case R2_WHITE: return RGBColor(255, 255, 255);
        case R2_NOTCOPYPEN: return ~color & 0xFFFFFF;
        default: return color;
    }
}

}  // namespace

TzpBitmapDC::TzpBitmapDC(QImage& image, int dpiX, int dpiY, const TzpFontService& fonts)
    : TzpDeviceContext({image.width(), image.height()}, dpiX, dpiY), FImage(image), FFonts(fonts), FMeasurer(fonts) {
    SetTextMeasurer(&FMeasurer);
}

TzpBitmapDC::~TzpBitmapDC() {
    if (FPainter.isActive()) FPainter.end();
}

void TzpBitmapDC::SetBaseTransform(const TzpAffine& base) {
    FBase = base;
    FTransformDirty = true;
    FClipDirty = true;
}

void TzpBitmapDC::SetDeviceWindow(const TzpRect& window) {
    if (window.IsEmpty()) return;
    SetDeviceArea(window);
    const double kx = static_cast<double>(FImage.width()) / window.Width();
    const double ky = static_cast<double>(FImage.height()) / window.Height();
    SetBaseTransform({kx, 0, 0, ky, -window.left * kx, -window.top * ky});
}

void TzpBitmapDC::Flush() {
    if (FPainter.isActive()) FPainter.end();
}

void TzpBitmapDC::StateChanged(TzpStateItem item) {
    switch (item) {
        case TzpStateItem::Pen:
        case TzpStateItem::MiterLimit: FPenDirty = true; break;
        case TzpStateItem::Brush:
        case TzpStateItem::BkColor:
        case TzpStateItem::BkMode: FBrushDirty = true; break;
        case TzpStateItem::ROP2:
            FPenDirty = true;
            FBrushDirty = true;
            break;
        case TzpStateItem::MapMode:
        case TzpStateItem::WindowOrg:
        case TzpStateItem::WindowExt:
        case TzpStateItem::ViewportOrg:
        case TzpStateItem::ViewportExt:
        case TzpStateItem::World: FTransformDirty = true; break;
        case TzpStateItem::Clip: FClipDirty = true; break;
        case TzpStateItem::Font: FFontDirty = true; break;
        default: break;  // read when drawing
    }
}

void TzpBitmapDC::Restored(int) {
    FFontDirty = true;
    FTransformDirty = true;
    FClipDirty = true;
    FPenDirty = true;
    FBrushDirty = true;
}

bool TzpBitmapDC::BeginDrawing() {
    if (FImage.isNull()) return false;
    if (!FPainter.isActive()) {
        if (!FPainter.begin(&FImage)) return false;
        FPainter.setRenderHint(QPainter::Antialiasing, true);
        FPainter.setRenderHint(QPainter::TextAntialiasing, true);
        FPainter.setBrush(Qt::NoBrush);
        FSpace = TzpSpace::None;
        FClipDirty = true;
        FPenDirty = true;
        FComposition = QPainter::CompositionMode_SourceOver;
    }
    SyncTransform();
    if (!FMappingValid) return false;
    const TzpDCState& s = State();
    if (s.HasClip && s.Clip.empty()) return false;
    SyncClip();
    return true;
}

void TzpBitmapDC::SyncTransform() {
    if (!FTransformDirty) return;
    FTransformDirty = false;
    FToImage = Multiply(LogicalToDeviceAffine(), FBase);
    FScale = FToImage.MeanScale();
    FMappingValid = IsFinite(FToImage) && FScale > 1e-9;
    const TzpXForm& world = State().World;
    FHasWorld = !(world == TzpXForm{});
    FSpace = TzpSpace::None;
    FPenDirty = true;  // pen widths depend on the scale
}

void TzpBitmapDC::SyncClip() {
    if (!FClipDirty) return;
    FClipDirty = false;
    const TzpDCState& s = State();
    FPainter.setWorldTransform(QTransform());
    FSpace = TzpSpace::None;
    FClipUsesRegion = false;
    FClipPath = QPainterPath();
    FClipRegion = QRegion();
    if (!s.HasClip) {
        FPainter.setClipping(false);
        return;
    }
    if (FBase.IsIdentity()) {
        // Rectangles beyond the image are cut to a margin around it, where
        // Qt's integer rectangles cannot overflow.
        const QRect reach = FImage.rect().adjusted(-1, -1, 1, 1);
        QVector<QRect> rects;
        rects.reserve(static_cast<qsizetype>(s.Clip.size()));
        for (const TzpRect& r : s.Clip) {
            const int left = std::clamp(r.left, reach.left(), reach.right() + 1);
            const int right = std::clamp(r.right, reach.left(), reach.right() + 1);
            const int top = std::clamp(r.top, reach.top(), reach.bottom() + 1);
            const int bottom = std::clamp(r.bottom, reach.top(), reach.bottom() + 1);
            if (right > left && bottom > top) rects.append(QRect(left, top, right - left, bottom - top));
        }
        FClipRegion.setRects(rects.constData(), static_cast<int>(rects.size()));
        FClipUsesRegion = true;
        FPainter.setClipRegion(FClipRegion);
    } else {
        for (const TzpRect& r : s.Clip) FClipPath.addRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)));
        FClipPath = ToQTransform(FBase).map(FClipPath);
        FPainter.setClipPath(FClipPath);
    }
}

void TzpBitmapDC::UseSpace(TzpSpace space) {
    if (space == FSpace) return;
    FSpace = space;
    switch (space) {
        case TzpSpace::Fill: FPainter.setWorldTransform(ToQTransform(FToImage)); break;
        case TzpSpace::Stroke:
            FPainter.setWorldTransform(ToQTransform(FToImage) * QTransform::fromTranslate(FStrokeShift, FStrokeShift));
            break;
        case TzpSpace::Pixels: FPainter.setWorldTransform(QTransform()); break;
        case TzpSpace::None: break;
    }
}

void TzpBitmapDC::UseComposition(QPainter::CompositionMode mode) {
    if (mode == FComposition) return;
    FComposition = mode;
    FPainter.setCompositionMode(mode);
}

void TzpBitmapDC::UsePen() {
    if (!FPenDirty) return;
    FPenDirty = false;
    TzpLogPen pen = State().Pen;
    pen.Color = MixedColor(pen.Color, State().ROP2);
    FQPen = MakeQPen(pen, FScale, State().MiterLimit, FPenVisible);
    FPainter.setPen(FQPen);
    // A line at an integer coordinate covers whole pixels: an odd number of
    // them centred on the pixel below and right of it, an even number split
    // evenly by it.
    const double width = FQPen.widthF() * FScale;
    const double shift = static_cast<long long>(std::llround(width)) % 2 != 0 ? 0.5 : 0.0;
    if (shift != FStrokeShift) {
        FStrokeShift = shift;
        if (FSpace == TzpSpace::Stroke) FSpace = TzpSpace::None;
    }
}

void TzpBitmapDC::UseBrush() {
    if (!FBrushDirty) return;
    FBrushDirty = false;
    const TzpDCState& s = State();
    TzpLogBrush brush = s.Brush;
    brush.Color = MixedColor(brush.Color, s.ROP2);
    FQBrush = MakeQBrush(brush, s.BkMode == OPAQUE, s.BkColor, FBrushVisible);
}

QBrush TzpBitmapDC::InSpace(const QBrush& brush) const {
    if (brush.style() != Qt::TexturePattern) return brush;
    // Hatches stay on the device pixel grid whatever the transform.
    QBrush aligned(brush);
    aligned.setTransform(FPainter.worldTransform().inverted());
    return aligned;
}

bool TzpBitmapDC::ApplyRop2() {
    switch (State().ROP2) {
        case R2_NOP: return false;
        case R2_NOT: UseComposition(QPainter::RasterOp_NotDestination); break;
        case R2_XORPEN: UseComposition(QPainter::RasterOp_SourceXorDestination); break;
        case R2_MASKPEN: UseComposition(QPainter::RasterOp_SourceAndDestination); break;
        case R2_MERGEPEN: UseComposition(QPainter::RasterOp_SourceOrDestination); break;
        default: UseComposition(QPainter::CompositionMode_SourceOver); break;
    }
    return true;
}

void TzpBitmapDC::DrawClosed(const QPainterPath& path, bool fill) {
    if (!ApplyRop2()) return;
    UsePen();
    UseBrush();
    if (fill && FBrushVisible) {
        // Under a pen the fill follows the stroke's pixel-centre path, so the two meet.
        UseSpace(FPenVisible ? TzpSpace::Stroke : TzpSpace::Fill);
        FPainter.fillPath(path, InSpace(FQBrush));
    }
    if (FPenVisible) {
        UseSpace(TzpSpace::Stroke);
        FPainter.drawPath(path);
    }
}

void TzpBitmapDC::StrokeOpen(const QPainterPath& path) {
    if (!ApplyRop2()) return;
    UsePen();
    if (!FPenVisible) return;
    UseSpace(TzpSpace::Stroke);
    FPainter.drawPath(path);
}

// ---- Lines and curves ----

void TzpBitmapDC::LineTo(TzpPoint point) {
    const TzpPoint from = State().CurrentPosition;
    MutableState().CurrentPosition = point;
    if (!BeginDrawing()) return;
    QPainterPath path(ToQ(from));
    path.lineTo(ToQ(point));
    StrokeOpen(path);
}

void TzpBitmapDC::Polyline(std::span<const TzpPoint> points) {
    if (points.size() < 2 || !BeginDrawing()) return;
    QPainterPath path(ToQ(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(ToQ(points[i]));
    StrokeOpen(path);
}

void TzpBitmapDC::PolylineTo(std::span<const TzpPoint> points) {
    if (points.empty()) return;
    const TzpPoint from = State().CurrentPosition;
    MutableState().CurrentPosition = points.back();
    if (!BeginDrawing()) return;
    QPainterPath path(ToQ(from));
    for (const TzpPoint& p : points) path.lineTo(ToQ(p));
    StrokeOpen(path);
}

void TzpBitmapDC::PolyPolyline(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) {
    if (!BeginDrawing()) return;
    QPainterPath path;
    for (const auto figure : Figures(points, counts)) {
        if (figure.size() < 2) continue;
        path.moveTo(ToQ(figure[0]));
        for (std::size_t i = 1; i < figure.size(); ++i) path.lineTo(ToQ(figure[i]));
    }
    if (!path.isEmpty()) StrokeOpen(path);
}

void TzpBitmapDC::PolyBezier(std::span<const TzpPoint> points) {
    if (points.size() < 4 || !BeginDrawing()) return;
    QPainterPath path(ToQ(points[0]));
    for (std::size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(ToQ(points[i]), ToQ(points[i + 1]), ToQ(points[i + 2]));
    StrokeOpen(path);
}

void TzpBitmapDC::PolyBezierTo(std::span<const TzpPoint> points) {
    const std::size_t used = points.size() - points.size() % 3;
    if (used == 0) return;
    const TzpPoint from = State().CurrentPosition;
    MutableState().CurrentPosition = points[used - 1];
    if (!BeginDrawing()) return;
    QPainterPath path(ToQ(from));
    for (std::size_t i = 0; i + 2 < used; i += 3)
        path.cubicTo(ToQ(points[i]), ToQ(points[i + 1]), ToQ(points[i + 2]));
    StrokeOpen(path);
}

// ---- Filled figures ----

void TzpBitmapDC::Polygon(std::span<const TzpPoint> points) {
    if (points.size() < 2 || !BeginDrawing()) return;
    QPainterPath path;
    path.setFillRule(State().PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(ToQ(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(ToQ(points[i]));
    path.closeSubpath();
    DrawClosed(path, true);
}

void TzpBitmapDC::PolyPolygon(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) {
    if (!BeginDrawing()) return;
    QPainterPath path;
    path.setFillRule(State().PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (const auto figure : Figures(points, counts)) {
        if (figure.size() < 2) continue;
        path.moveTo(ToQ(figure[0]));
        for (std::size_t i = 1; i < figure.size(); ++i) path.lineTo(ToQ(figure[i]));
        path.closeSubpath();
    }
    if (!path.isEmpty()) DrawClosed(path, true);
}

QRectF TzpBitmapDC::ShapeBox(const TzpRect& rect) const {
    double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    double top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
    if (!FHasWorld && FToImage.IsAxisAligned()) {
        // Leave out the last pixel on the device's right and bottom.
        const double px = 1.0 / std::fabs(FToImage.m11), py = 1.0 / std::fabs(FToImage.m22);
        if (FToImage.m11 > 0) right -= px; else left += px;
        if (FToImage.m22 > 0) bottom -= py; else top += py;
    }
    const TzpLogPen& pen = State().Pen;
    if ((pen.Style & PS_STYLE_MASK) == PS_INSIDEFRAME && pen.Width > 1) {
        const double half = std::min({pen.Width / 2.0, (right - left) / 2, (bottom - top) / 2});
        left += half;
        right -= half;
        top += half;
        bottom -= half;
    }
    return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

void TzpBitmapDC::Rectangle(const TzpRect& rect) {
    if (!BeginDrawing()) return;
    QPainterPath path;
    path.addRect(ShapeBox(rect));
    DrawClosed(path, true);
}

void TzpBitmapDC::RoundRect(const TzpRect& rect, TzpSize corner) {
    if (!BeginDrawing()) return;
    const QRectF box = ShapeBox(rect);
    const double rx = std::min(std::fabs(corner.cx / 2.0), box.width() / 2);
    const double ry = std::min(std::fabs(corner.cy / 2.0), box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, rx, ry);
    DrawClosed(path, true);
}

void TzpBitmapDC::Ellipse(const TzpRect& rect) {
    if (!BeginDrawing()) return;
    QPainterPath path;
    path.addEllipse(ShapeBox(rect));
    DrawClosed(path, true);
}

void TzpBitmapDC::Arc(const TzpRect& box, TzpPoint start, TzpPoint end) {
    DrawArcShape(box, start, end, TzpArcKind::Open);
}
void TzpBitmapDC::Chord(const TzpRect& box, TzpPoint start, TzpPoint end) {
    DrawArcShape(box, start, end, TzpArcKind::Chord);
}
void TzpBitmapDC::Pie(const TzpRect& box, TzpPoint start, TzpPoint end) {
    DrawArcShape(box, start, end, TzpArcKind::Pie);
}

void TzpBitmapDC::DrawArcShape(const TzpRect& box, TzpPoint start, TzpPoint end, TzpArcKind kind) {
    if (!BeginDrawing()) return;
    const QRectF r = ShapeBox(box);
    if (r.width() <= 0 || r.height() <= 0) return;
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    // The ellipse angle where the radial line through a point meets the ellipse.
    const auto angleOf = [&](TzpPoint p) {
        return std::atan2(-(p.y - c.y()) / ry, (p.x - c.x()) / rx) * 180.0 / M_PI;
    };
    const double a0 = angleOf(start), a1 = angleOf(end);
    // Counter-clockwise as the device shows it; the same end point draws the whole ellipse.
    double sweep;
    if (FToImage.Determinant() >= 0) {
        sweep = std::fmod(a1 - a0 + 720.0, 360.0);
        if (sweep <= 1e-9) sweep = 360;
    } else {
        sweep = -std::fmod(a0 - a1 + 720.0, 360.0);
        if (sweep >= -1e-9) sweep = -360;
    }
    QPainterPath path;
    if (kind == TzpArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
        if (kind == TzpArcKind::Chord) path.closeSubpath();
    }
    if (kind == TzpArcKind::Open) StrokeOpen(path);
    else DrawClosed(path, true);
}

void TzpBitmapDC::FillRect(const TzpRect& rect, const TzpLogBrush& brush) {
    if (!BeginDrawing()) return;
    bool visible = false;
    const TzpDCState& s = State();
    const QBrush q = MakeQBrush(brush, s.BkMode == OPAQUE, s.BkColor, visible);
    if (!visible) return;
    UseComposition(QPainter::CompositionMode_SourceOver);
    UseSpace(TzpSpace::Fill);
    QPainterPath path;
    path.addRect(QRectF(QPointF(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom)),
                        QPointF(std::max(rect.left, rect.right), std::max(rect.top, rect.bottom))));
    FPainter.fillPath(path, InSpace(q));
}

}  // namespace tolvane
