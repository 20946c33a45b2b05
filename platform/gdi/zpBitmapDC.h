// A device context that draws pixels into a QImage with QPainter,
// anti-aliased, honouring the whole drawing state: mapping modes and the
// world transform (then an optional base transform, for a metafile played
// stretched into a rectangle), pens, brushes and hatches over the background,
// the fill mode, the clip region, fonts with escapement, text alignment and
// character advances, and image transfers with raster operations.
//
// Pixel conventions follow GDI: device coordinate (x, y) is the top-left
// corner of pixel (x, y) for fills, images and text; a stroke an odd number
// of pixels wide is centred on the pixel's centre instead, so that a
// one-pixel line at an integer coordinate covers one row of pixels. A pen
// thinner than a pixel draws one pixel wide. Rectangle, Ellipse, RoundRect,
// Arc, Chord and Pie leave out the last device pixel on the right and at the
// bottom while no world transform is set, as GDI does in its compatible
// graphics mode; with one, they include it, as in the advanced mode.
//
// One QPainter stays open for the life of the device context; pen, brush,
// transform and clip are handed to it only when they changed.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <memory>

#include "platform/fonts/zpFontMeasurer.h"
#include "platform/fonts/zpFontService.h"
#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpRasterImage.h"
#include "platform/gdi/zpSizedFontCache.h"

namespace tolvane {

class TzpBitmapDC final : public TzpDeviceContext {
public:
    // Draws into image (RGB32, ARGB32 or ARGB32_Premultiplied are the fast
    // formats), which must outlive the device context. Text is measured and
    // drawn with the faces of the font service.
    explicit TzpBitmapDC(QImage& image, int dpiX = 96, int dpiY = 96,
                         const TzpFontService& fonts = TzpFontService::Default());
    explicit TzpBitmapDC(TzpRasterImage& image, int dpiX = 96, int dpiY = 96,
                         const TzpFontService& fonts = TzpFontService::Default())
        : TzpBitmapDC(image.QtImage(), dpiX, dpiY, fonts) {}
    ~TzpBitmapDC() override;

    TzpDCKind Kind() const override { return TzpDCKind::dkBitmap; }

    // The transform from this context's device space to the image's pixels,
    // applied after the mapping. Identity initially.
    void SetBaseTransform(const TzpAffine& base);
    // Draws the window of a larger device space onto the whole image (a
    // layer of a page): DeviceRect() becomes the window, and the base
    // transform maps it onto the image's pixels.
    void SetDeviceWindow(const TzpRect& window);
    const TzpAffine& BaseTransform() const { return FBase; }
    // Ends painting so that others may paint on the image; the next drawing
    // operation starts painting again.
    void Flush();
    QImage& Image() { return FImage; }
    // Draws text with the sized faces of a cache shared with other device
    // contexts (the pages of one conversion) instead of a cache of its own.
    // The cache must outlive this device context.
    void UseSizedFontCache(TzpSizedFontCache& cache) { FSizedFonts = &cache; }

    void LineTo(TzpPoint point) override;
    void Polyline(std::span<const TzpPoint> points) override;
    void PolylineTo(std::span<const TzpPoint> points) override;
    void Polygon(std::span<const TzpPoint> points) override;
    void PolyPolygon(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) override;
    void PolyPolyline(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) override;
    void PolyBezier(std::span<const TzpPoint> points) override;
    void PolyBezierTo(std::span<const TzpPoint> points) override;
    void Rectangle(const TzpRect& rect) override;
    void RoundRect(const TzpRect& rect, TzpSize corner) override;
    void Ellipse(const TzpRect& rect) override;
    void Arc(const TzpRect& box, TzpPoint start, TzpPoint end) override;
    void Chord(const TzpRect& box, TzpPoint start, TzpPoint end) override;
    void Pie(const TzpRect& box, TzpPoint start, TzpPoint end) override;
    void ExtTextOut(TzpPoint reference, std::uint32_t options, const TzpRect* rect, std::u16string_view text,
                    std::span<const std::int32_t> dx) override;
    // The source rectangle may be reversed (right < left or bottom < top) to
    // mirror the picture; so may the destination.
    void StretchDIBits(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap,
                       std::uint32_t rop) override;
    void AlphaBlend(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap, std::uint8_t constantAlpha,
                    TzpBlendMode mode) override;
    void FillRect(const TzpRect& rect, const TzpLogBrush& brush) override;
    void GdiComment(std::span<const std::uint8_t>) override {}

protected:
    void StateChanged(TzpStateItem item) override;
    void Restored(int level) override;

private:
    // The painter's coordinate system: logical units (fills, images, text
    // boxes), logical units shifted half a pixel (strokes), image pixels.
    enum class TzpSpace : std::uint8_t { None, Fill, Stroke, Pixels };
    enum class TzpArcKind : std::uint8_t { Open, Chord, Pie };

    // Opens the painter and brings transform and clip up to date; false when
    // nothing can be drawn (empty clip, degenerate mapping).
    bool BeginDrawing();
    void SyncTransform();
    void SyncClip();
    void UseSpace(TzpSpace space);
    void UseComposition(QPainter::CompositionMode mode);
    void UsePen();
    void UseBrush();
    // A hatch brush with its tiles kept on the image's pixel grid under the painter's transform.
    QBrush InSpace(const QBrush& brush) const;
    bool ApplyRop2();  // false for the no-operation mix

    // Fills (the selected brush) and strokes (the selected pen) a closed
    // figure in logical units.
    void DrawClosed(const QPainterPath& path, bool fill);
    void StrokeOpen(const QPainterPath& path);
    // The bounding box of Rectangle and its kin, in logical units, with GDI's
    // exclusion of the last device pixel and the inside-frame shrink.
    QRectF ShapeBox(const TzpRect& rect) const;
    void DrawArcShape(const TzpRect& box, TzpPoint start, TzpPoint end, TzpArcKind kind);

    // Text (zpBitmapDCText.cpp).
    void SyncFont();  // the selected font's face, em height and width scale

    // Image transfers (zpBitmapDCImage.cpp): the coverage of the source drawn
    // through the transform, combined with the image by a raster operation.
    void TransferWithRop(const QImage& source, const QTransform& toImage, std::uint32_t rop);
    // The picture drawn over the image through the transform (logical units
    // of the source's pixels to image pixels), with the opacity and mode.
    void DrawPicture(const QImage& picture, const TzpAffine& pictureToImage, double opacity, TzpBlendMode mode);
    // The source drawn through the transform and the clip onto a transparent
    // picture of the image's bounds (the source's alpha kept).
    QImage ClippedCover(const QImage& source, const QTransform& toImage, const QRect& bounds, double opacity,
                        bool smooth) const;

    QImage& FImage;
    const TzpFontService& FFonts;
    TzpFontMeasurer FMeasurer;
    QPainter FPainter;
    TzpAffine FBase;

    // Logical units to image pixels (mapping then base) and its mean scale.
    TzpAffine FToImage;
    double FScale = 1;
    bool FMappingValid = true;
    bool FHasWorld = false;

    bool FTransformDirty = true;
    bool FClipDirty = true;
    bool FPenDirty = true;
    bool FBrushDirty = true;
    TzpSpace FSpace = TzpSpace::None;
    QPainter::CompositionMode FComposition = QPainter::CompositionMode_SourceOver;
    QPen FQPen;
    double FStrokeShift = 0.5;  // of the stroke space, in image pixels
    QBrush FQBrush;
    bool FPenVisible = true;
    bool FBrushVisible = true;
    // The clip as handed to the painter, in image pixels.
    bool FClipUsesRegion = false;
    QRegion FClipRegion;
    QPainterPath FClipPath;

    bool FFontDirty = true;
    std::shared_ptr<const TzpFontFace> FFace;
    double FEm = 16;
    double FWidthScale = 1;
    // Faces at the pixel sizes text was drawn at: a cache of its own or a shared one.
    TzpSizedFontCache FOwnSizedFonts;
    TzpSizedFontCache* FSizedFonts = &FOwnSizedFonts;
};

}  // namespace tolvane
