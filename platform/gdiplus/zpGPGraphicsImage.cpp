// The surface's images: the source pixels through the colour matrix into the
// device bounds of the destination.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpRegion.h"
#include "platform/gdiplus/zpGPGeometry.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/gdiplus/zpGPRaster.h"
#include "platform/gdiplus/zpGPTarget.h"
#include "platform/vcl/zpBmpCodec.h"

namespace tolvane {

namespace {

// Largest resampled image of a rotated or skewed draw, in pixels.
constexpr double kMaxResampledPixels = 1 << 24;
// Images keep up to this many source pixels per device pixel along each
// axis (detail for outputs at a higher resolution than the device's); rotated
// images are resampled at up to this density.
constexpr double kMaxImageDensity = 4.0;

bool Near(double v, double scale) { return std::fabs(v) <= 1e-9 * std::max(1.0, scale); }

bool AllTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) return false;
    }
    return true;
}

}  // namespace

QImage TGPGraphics::TargetPixels(const TzpRect& r) const {
    const QImage* target = TargetImage(FDC);
    if (target == nullptr || r.IsEmpty()) return {};
    return target->copy(QRect(r.left, r.top, r.Width(), r.Height())).convertToFormat(QImage::Format_RGB32);
}

void TGPGraphics::PutImage(const QImage& image, const TzpRect& deviceRect, const TzpRegion* clipTo) {
    if (image.isNull() || deviceRect.IsEmpty()) return;
    const TzpDib dib = ImageToDib(image, 24);
    UseMapping(TMapping::Identity);
    if (clipTo != nullptr) {
        const TzpRegion narrowed =
            FDC.State().HasClip ? CombineRegions(FDC.State().Clip, *clipTo, RGN_AND) : NormalizeRegion(*clipTo);
        FDC.SelectClipRegion(&narrowed, RGN_COPY);
    }
    FDC.StretchDIBits(deviceRect, {0, 0, dib.Width, dib.Height}, dib, SRCCOPY);
    if (clipTo != nullptr) SyncClip();
}

TGPStatus TGPGraphics::DrawImage(const TGPImage* image, const TGPRect& dest, std::int32_t srcX, std::int32_t srcY,
                                 std::int32_t srcWidth, std::int32_t srcHeight, TGPUnit srcUnit,
                                 const TGPImageAttributes* attributes) {
    if (image == nullptr || image->Image().isNull() || srcUnit < UnitWorld || srcUnit > UnitMillimeter)
        return SetStatus(InvalidParameter);
    if (!CanDraw() || dest.Width == 0 || dest.Height == 0) return Ok;

    // The source rectangle, mirrored when its extent is negative, within the image.
    const QImage& source = image->Image();
    const bool mirrorX = srcWidth < 0, mirrorY = srcHeight < 0;
    const std::int64_t sx0 = mirrorX ? std::int64_t{srcX} + srcWidth : srcX;
    const std::int64_t sy0 = mirrorY ? std::int64_t{srcY} + srcHeight : srcY;
    const std::int64_t sx1 = sx0 + std::llabs(srcWidth), sy1 = sy0 + std::llabs(srcHeight);
    const int cx0 = static_cast<int>(std::clamp<std::int64_t>(sx0, 0, source.width()));
    const int cy0 = static_cast<int>(std::clamp<std::int64_t>(sy0, 0, source.height()));
    const int cx1 = static_cast<int>(std::clamp<std::int64_t>(sx1, 0, source.width()));
    const int cy1 = static_cast<int>(std::clamp<std::int64_t>(sy1, 0, source.height()));
    if (cx1 <= cx0 || cy1 <= cy0) return Ok;

    // The destination parallelogram in device space and its bounds.
    const TzpAffine t = WorldToDevice();
    const double dx0 = dest.X, dy0 = dest.Y, dx1 = dx0 + dest.Width, dy1 = dy0 + dest.Height;
    TGPFigure corners;
    corners.Points.resize(4);
    t.Map(dx0, dy0, corners.Points[0].x, corners.Points[0].y);
    t.Map(dx1, dy0, corners.Points[1].x, corners.Points[1].y);
    t.Map(dx1, dy1, corners.Points[2].x, corners.Points[2].y);
    t.Map(dx0, dy1, corners.Points[3].x, corners.Points[3].y);
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const TGPDevPoint& p : corners.Points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Ok;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    TzpRect bounds{RoundToInt32(minX), RoundToInt32(minY), RoundToInt32(maxX), RoundToInt32(maxY)};
    if (bounds.right <= bounds.left) bounds.right = bounds.left + 1;
    if (bounds.bottom <= bounds.top) bounds.bottom = bounds.top + 1;
    const TzpRect device = FDC.DeviceRect();
    const QImage* target = TargetImage(FDC);

    // The image's axes in device space: upright (possibly mirrored) or turned a quarter.
    const double ax = t.m11 * dest.Width, ay = t.m12 * dest.Width;  // image x axis
    const double bx = t.m21 * dest.Height, by = t.m22 * dest.Height;  // image y axis
    const double scale = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)});

    // The source pixels, no denser than kMaxImageDensity per device pixel
    // along either image axis, through the colour matrix.
    const bool whole = cx0 == 0 && cy0 == 0 && cx1 == source.width() && cy1 == source.height();
    QImage pixels = (whole ? source : source.copy(QRect(cx0, cy0, cx1 - cx0, cy1 - cy0))).mirrored(mirrorX, mirrorY);
    const double wantW = std::ceil(kMaxImageDensity * std::hypot(ax, ay));
    const double wantH = std::ceil(kMaxImageDensity * std::hypot(bx, by));
    if (pixels.width() > wantW || pixels.height() > wantH) {
        const int w = static_cast<int>(std::clamp(wantW, 1.0, static_cast<double>(pixels.width())));
        const int h = static_cast<int>(std::clamp(wantH, 1.0, static_cast<double>(pixels.height())));
        pixels = pixels.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (attributes != nullptr && attributes->HasColorMatrix()) pixels = ApplyColorMatrix(pixels, attributes->ColorMatrix());
    if (AllTransparent(pixels)) return Ok;
    QImage upright;
    if (Near(ay, scale) && Near(bx, scale)) {
        upright = pixels.mirrored(ax < 0, by < 0);
    } else if (Near(ax, scale) && Near(by, scale)) {
        // x runs down or up, y left or right: transpose, then mirror.
        upright = pixels.transformed(QTransform().rotate(90)).mirrored(true, false).mirrored(bx < 0, ay < 0);
    }
    const bool blended = FSettings.Blend != TzpBlendMode::Normal;
    if (!upright.isNull()) {
        const bool translucent = AnyTranslucent(upright);
        if ((translucent && target == nullptr) || blended) {
            DrawLayer(upright, bounds);
            return Ok;
        }
        if (translucent) {
            const TzpRect visible = device.IsEmpty() ? bounds : IntersectRects(bounds, device);
            if (!visible.IsEmpty()) {
                QImage patch = TargetPixels(visible);
                QPainter painter(&patch);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(QRectF(bounds.left - visible.left, bounds.top - visible.top, bounds.Width(),
                                         bounds.Height()),
                                  upright);
                painter.end();
                PutImage(patch, visible, nullptr);
            }
            return Ok;
        }
        PutImage(upright.convertToFormat(QImage::Format_RGB32), bounds, nullptr);
        return Ok;
    }

    // Rotated or skewed: resampled into the visible part of the bounds.
    const TzpRect visible = device.IsEmpty() ? bounds : IntersectRects(bounds, device);
    if (visible.IsEmpty()) return Ok;
    const double area = std::fabs(ax * by - ay * bx);
    double density = 1;
    if (target == nullptr && area > 0)
        density = std::clamp(std::sqrt(static_cast<double>(pixels.width()) * pixels.height() / area), 1.0,
                             kMaxImageDensity);
    const double visiblePixels = static_cast<double>(visible.Width()) * visible.Height();
    density = std::min(density, std::sqrt(kMaxResampledPixels / visiblePixels));
    if (!(density > 0)) return Ok;
    const int pw = std::max(1, static_cast<int>(std::lround(visible.Width() * density)));
    const int ph = std::max(1, static_cast<int>(std::lround(visible.Height() * density)));
    // A translucent picture on a recording context, or one with a blend
    // mode, is resampled onto a transparent layer.
    const bool layered = blended || (target == nullptr && AnyTranslucent(pixels));
    QImage patch;
    if (layered) {
        patch = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
        patch.fill(Qt::transparent);
    } else if (target != nullptr) {
        patch = TargetPixels(visible).scaled(pw, ph);
    } else {
        patch = QImage(pw, ph, QImage::Format_RGB32);
        patch.fill(Qt::white);
    }
    {
        QPainter painter(&patch);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double kx = static_cast<double>(pw) / visible.Width(), ky = static_cast<double>(ph) / visible.Height();
        // Image pixels to destination units, then to device space, then to the patch.
        const QTransform toDest(static_cast<double>(dest.Width) / pixels.width(), 0, 0,
                                static_cast<double>(dest.Height) / pixels.height(), dx0, dy0);
        const QTransform toDevice(t.m11, t.m12, t.m21, t.m22, t.dx, t.dy);
        const QTransform toPatch(kx, 0, 0, ky, -visible.left * kx, -visible.top * ky);
        painter.setTransform(toDest * toDevice * toPatch);
        painter.drawImage(0, 0, pixels);
    }
    if (layered) {
        DrawLayer(patch, visible);
    } else if (target != nullptr) {
        PutImage(patch, visible, nullptr);
    } else {
        const TzpRegion parallelogram = RasterizeFigures({corners}, false);
        PutImage(patch, visible, &parallelogram);
    }
    return Ok;
}

}  // namespace tolvane
