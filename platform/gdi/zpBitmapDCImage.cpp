// Image transfers of the bitmap device context: a plain copy through the
// painter (pixel for pixel when the transfer neither scales nor lands between
// pixels), other raster operations pixel by pixel over the covered area.
#include <algorithm>
#include <cmath>

#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpBlendModes.h"
#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpQtGdiObjects.h"

namespace tolvane {

namespace {

QTransform ToQTransform(const TzpAffine& a) { return QTransform(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy); }

// A whole number of pixels small enough for pixel coordinates.
bool IsWhole(double v) { return std::fabs(v) < 1e9 && std::fabs(v - std::round(v)) < 1e-9; }

// How far beyond the image a transfer may reach and still be handed to
// QPainter; beyond it (huge stretches from hostile records) the visible part
// is resampled here, as the painter's fixed-point image scaling overflows.
constexpr double kPainterReach = 4096;

// The part of the image the transformed picture covers (empty if none).
QRect VisibleBounds(const QImage& picture, const QTransform& toImage, const QRect& image) {
    const QRectF mapped = toImage.mapRect(QRectF(picture.rect()));
    for (const double v : {mapped.left(), mapped.top(), mapped.right(), mapped.bottom()}) {
        if (!std::isfinite(v)) return {};
    }
    const QRectF area = mapped & QRectF(image);
    if (!area.isValid() || area.isEmpty()) return {};
    return area.toAlignedRect() & image;
}

// Paints the picture through toImage with a painter whose pixel (0, 0) is
// the image's pixel origin; visible is the covered part of the image.
void PaintPicture(QPainter& p, const QImage& picture, const QTransform& toImage, const QRect& visible,
                  const QPoint& origin, bool smooth) {
    const QRectF mapped = toImage.mapRect(QRectF(picture.rect()));
    const bool painterSafe = mapped.left() > visible.left() - kPainterReach &&
                             mapped.top() > visible.top() - kPainterReach &&
                             mapped.right() < visible.right() + kPainterReach &&
                             mapped.bottom() < visible.bottom() + kPainterReach;
    // Far-reaching stretches and slivers under two pixels (which the
    // painter's scaling mishandles) are resampled here.
    if (!painterSafe || mapped.width() < 2 || mapped.height() < 2) {
        const QImage part = ResampleInto(picture, toImage, visible);
        if (part.isNull()) return;
        p.setWorldTransform(QTransform());
        p.drawImage(visible.topLeft() - origin, part);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (toImage.type() <= QTransform::TxScale) {
        // Axis-parallel: the picture is mirrored here and drawn into its rectangle.
        const bool flipX = toImage.m11() < 0, flipY = toImage.m22() < 0;
        p.setWorldTransform(QTransform::fromTranslate(-origin.x(), -origin.y()));
        p.drawImage(mapped, flipX || flipY ? picture.mirrored(flipX, flipY) : picture);
        return;
    }
    p.setWorldTransform(toImage * QTransform::fromTranslate(-origin.x(), -origin.y()));
    p.drawImage(QPointF(0, 0), picture);
}

}  // namespace

void TzpBitmapDC::StretchDIBits(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap, std::uint32_t rop) {
    if (!BeginDrawing()) return;
    const TzpAffine& toImage = FToImage;

    if (!RopUsesSource(rop)) {
        // Only the destination and the pattern: the area is the destination rectangle.
        if (dest.left == dest.right || dest.top == dest.bottom) return;
        const TzpAffine unitToLogical{double(dest.right) - dest.left, 0, 0, double(dest.bottom) - dest.top,
                                      double(dest.left), double(dest.top)};
        QImage unit(1, 1, QImage::Format_RGB32);
        unit.fill(Qt::black);
        TransferWithRop(unit, ToQTransform(Multiply(unitToLogical, toImage)), rop);
        return;
    }

    const double sw = double(source.right) - source.left, sh = double(source.bottom) - source.top;
    if (sw == 0 || sh == 0 || dest.left == dest.right || dest.top == dest.bottom) return;
    TzpPoint origin;
    const QImage picture = DibToImage(bitmap, source, origin).QtImage();
    if (picture.isNull()) return;

    // Picture pixels to logical units: the source rectangle onto the destination.
    const double sx = (double(dest.right) - dest.left) / sw, sy = (double(dest.bottom) - dest.top) / sh;
    const TzpAffine pictureToLogical{sx, 0, 0, sy, dest.left + (double(origin.x) - source.left) * sx,
                                     dest.top + (double(origin.y) - source.top) * sy};
    const TzpAffine pictureToImage = Multiply(pictureToLogical, toImage);

    if (rop != SRCCOPY) {
        TransferWithRop(picture, ToQTransform(pictureToImage), rop);
        return;
    }
    DrawPicture(picture, pictureToImage, 1.0, TzpBlendMode::Normal);
}

void TzpBitmapDC::AlphaBlend(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap,
                             std::uint8_t constantAlpha, TzpBlendMode mode) {
    if (constantAlpha == 0 || !BeginDrawing()) return;
    const double sw = double(source.right) - source.left, sh = double(source.bottom) - source.top;
    if (sw == 0 || sh == 0 || dest.left == dest.right || dest.top == dest.bottom) return;
    TzpPoint origin;
    const QImage picture = PremultipliedDibToImage(bitmap, source, origin);
    if (picture.isNull()) return;
    const double sx = (double(dest.right) - dest.left) / sw, sy = (double(dest.bottom) - dest.top) / sh;
    const TzpAffine pictureToLogical{sx, 0, 0, sy, dest.left + (double(origin.x) - source.left) * sx,
                                     dest.top + (double(origin.y) - source.top) * sy};
    DrawPicture(picture, Multiply(pictureToLogical, FToImage), constantAlpha / 255.0, mode);
}

void TzpBitmapDC::DrawPicture(const QImage& picture, const TzpAffine& pictureToImage, double opacity,
                              TzpBlendMode mode) {
    const QTransform toImageQ = ToQTransform(pictureToImage);
    const bool smooth = State().StretchMode == HALFTONE;
    if (mode != TzpBlendMode::Normal) {
        // Drawn through the clip onto a layer of the covered pixels, then blended.
        const QRect bounds = VisibleBounds(picture, toImageQ, FImage.rect());
        if (bounds.isEmpty()) return;
        const QImage cover = ClippedCover(picture, toImageQ, bounds, opacity, smooth);
        Flush();
        BlendLayer(FImage, cover, bounds.x(), bounds.y(), mode);
        return;
    }
    UseComposition(QPainter::CompositionMode_SourceOver);
    FPainter.setOpacity(opacity);
    const TzpAffine& t = pictureToImage;
    if (t.m11 == 1 && t.m22 == 1 && t.m12 == 0 && t.m21 == 0 && IsWhole(t.dx) && IsWhole(t.dy)) {
        UseSpace(TzpSpace::Pixels);
        FPainter.drawImage(QPoint(static_cast<int>(std::lround(t.dx)), static_cast<int>(std::lround(t.dy))), picture);
    } else if (const QRect visible = VisibleBounds(picture, toImageQ, FImage.rect()); !visible.isEmpty()) {
        FSpace = TzpSpace::None;
        PaintPicture(FPainter, picture, toImageQ, visible, QPoint(0, 0), smooth);
    }
    FPainter.setOpacity(1.0);
}

QImage TzpBitmapDC::ClippedCover(const QImage& source, const QTransform& toImage, const QRect& bounds, double opacity,
                                 bool smooth) const {
    QImage cover(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::transparent);
    QPainter p(&cover);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (State().HasClip) {
        if (FClipUsesRegion) p.setClipRegion(FClipRegion.translated(-bounds.topLeft()));
        else p.setClipPath(QTransform::fromTranslate(-bounds.x(), -bounds.y()).map(FClipPath));
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setOpacity(opacity);
    PaintPicture(p, source, toImage, bounds, bounds.topLeft(), smooth);
    p.end();
    return cover;
}

void TzpBitmapDC::TransferWithRop(const QImage& source, const QTransform& toImage, std::uint32_t rop) {
    const QRect bounds = VisibleBounds(source, toImage, FImage.rect());
    if (bounds.isEmpty()) return;

    // Where the source lands and with what colour, inside the clip.
    const QImage cover = ClippedCover(source, toImage, bounds, 1.0, State().StretchMode == HALFTONE);

    UseBrush();
    const QRgb pattern = FQBrush.color().rgb();
    QImage result(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < bounds.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(cover.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < bounds.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            if (alpha == 0) {
                out[x] = 0;
                continue;
            }
            const QRgb s = qUnpremultiply(in[x]);
            const QRgb d = FImage.pixel(bounds.x() + x, bounds.y() + y);
            const QRgb r = ApplyRop(rop, s, d, pattern);
            out[x] = qPremultiply(qRgba(qRed(r), qGreen(r), qBlue(r), alpha));
        }
    }
    UseComposition(QPainter::CompositionMode_SourceOver);
    UseSpace(TzpSpace::Pixels);
    FPainter.drawImage(bounds.topLeft(), result);
}

}  // namespace tolvane
