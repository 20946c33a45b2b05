// The metafile processor's transfer records: bitmaps into image items (one
// item for the records that combine into one picture through their raster
// operations, one for the strips of one picture), and transfers without a
// source, the way solid fills are recorded, into rectangles.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/zpMetafileProcessorRun.h"
#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpEmfRecords.h"

namespace tolvane::metaproc {

namespace {

// Raster operations that leave the destination as it is, or invert it.
constexpr std::uint32_t kRopDestination = 0x00AA0029;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

QRgb ToQRgb(TColorRef c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

// The source rectangle (top-down pixel coordinates; negative extents
// mirror) picked from a bitmap, as an opaque image.
QImage PickSource(const TzpDib& dib, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy) {
    const bool mirrorX = cx < 0, mirrorY = cy < 0;
    if (mirrorX) x += cx;
    if (mirrorY) y += cy;
    const TzpRect source{Clamp32(x), Clamp32(y), Clamp32(x + std::llabs(cx)), Clamp32(y + std::llabs(cy))};
    QPoint origin;
    QImage image = DibToImage(dib, source, origin);
    if (image.isNull() || (!mirrorX && !mirrorY)) return image;
    return image.mirrored(mirrorX, mirrorY);
}

}  // namespace

bool TzpMetafileRun::TakePixels(const QImage& image) {
    const std::int64_t pixels = static_cast<std::int64_t>(image.width()) * image.height();
    if (pixels > kMaxImagePixels - FImagePixels) return false;
    FImagePixels += pixels;
    return true;
}

void TzpMetafileRun::Blt(const TzpEmfRecord& record) {
    TzpLEReader r = record.Fields();
    r.Skip(16);  // bounds
    const std::int32_t xDest = r.I32(), yDest = r.I32(), cxDest = r.I32(), cyDest = r.I32();
    const std::uint32_t rop = r.U32();
    const std::int32_t xSrc = r.I32(), ySrc = r.I32();
    r.Skip(24 + 4);  // source transform, background colour
    const std::uint32_t usage = r.U32();
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    std::int32_t cxSrc = cxDest, cySrc = cyDest;
    if (record.Type == EMR_STRETCHBLT) {
        cxSrc = r.I32();
        cySrc = r.I32();
    }
    if (!r.Ok()) return;
    const TzpRect dest{xDest, yDest, Clamp32(std::int64_t{xDest} + cxDest), Clamp32(std::int64_t{yDest} + cyDest)};
    if (cbBmi == 0) {
        PatternRect(dest, rop);
        return;
    }
    if (!FHost.ImageSwitch) return;
    TzpLEReader v(record.Data);
    const std::optional<TzpDib> dib = ReadDib(v.BytesAt(offBmi, cbBmi), v.BytesAt(offBits, cbBits), usage);
    if (!dib) return;
    // Source coordinates of these records count from the top row.
    PlaceImage(PickSource(*dib, xSrc, ySrc, cxSrc, cySrc), dest, rop, true);
}

void TzpMetafileRun::StretchDib(const TzpEmfRecord& record) {
    TzpLEReader r = record.Fields();
    r.Skip(16);  // bounds
    const std::int32_t xDest = r.I32(), yDest = r.I32(), xSrc = r.I32(), ySrc = r.I32();
    const std::int32_t cxSrc = r.I32(), cySrc = r.I32();
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const std::uint32_t usage = r.U32(), rop = r.U32();
    const std::int32_t cxDest = r.I32(), cyDest = r.I32();
    if (!r.Ok()) return;
    const TzpRect dest{xDest, yDest, Clamp32(std::int64_t{xDest} + cxDest), Clamp32(std::int64_t{yDest} + cyDest)};
    if (cbBmi == 0) {
        PatternRect(dest, rop);
        return;
    }
    if (!FHost.ImageSwitch) return;
    TzpLEReader v(record.Data);
    const std::optional<TzpDib> dib = ReadDib(v.BytesAt(offBmi, cbBmi), v.BytesAt(offBits, cbBits), usage);
    if (!dib) return;
    // The record counts rows from the bottom of a bottom-up bitmap.
    const std::int64_t top = dib->Height > 0 ? std::int64_t{dib->Height} - ySrc - cySrc : ySrc;
    PlaceImage(PickSource(*dib, xSrc, top, cxSrc, cySrc), dest, rop, true);
}

void TzpMetafileRun::PlaceImage(QImage image, const TzpRect& dest, std::uint32_t rop, bool combine) {
    if (image.isNull()) return;
    image = image.convertToFormat(QImage::Format_RGB32);
    // The destination on the page: an upright picture mirrored as the
    // mapped corners say.
    const TzpPointD a = MapPoint(dest.left, dest.top), b = MapPoint(dest.right, dest.bottom);
    const TzpRectD box = MapRect(dest.left, dest.top, dest.right, dest.bottom);
    if (!(box.Right > box.Left) || !(box.Bottom > box.Top)) return;
    if (PageTransform().IsAxisAligned() && (b.X < a.X || b.Y < a.Y)) image = image.mirrored(b.X < a.X, b.Y < a.Y);
    auto item = std::make_unique<TzpImageItem>();
    item->SetFromRect(box);
    item->Destination = box;
    item->ImageSettings = FHost.ImageSettings;

    const QRgb pattern = ToQRgb(FModel.State().Brush.Color);
    const auto applyRop = [rop, pattern](QImage& target, const QImage& source) {
        for (int y = 0; y < target.height(); ++y) {
            QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y));
            const QRgb* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < target.width(); ++x) d[x] = ApplyRop(rop, s[x], d[x], pattern);
        }
    };
    // A picture over the one the last item shows, in the same place: the two
    // combine through the raster operation into that item's image.
    if (combine && !FHost.Items.empty()) {
        auto* last = dynamic_cast<TzpImageItem*>(FHost.Items.back().get());
        if (last != nullptr && Near(last->X, item->X) && Near(last->Y, item->Y) && Near(last->Width, item->Width) &&
            Near(last->Height, item->Height) && last->ImageIndex >= 0 &&
            static_cast<std::size_t>(last->ImageIndex) < FHost.Images.size()) {
            if (auto* bitmap = dynamic_cast<TBitmap*>(FHost.Images[static_cast<std::size_t>(last->ImageIndex)].get())) {
                QImage base = bitmap->Image().convertToFormat(QImage::Format_RGB32);
                if (!base.isNull()) {
                    if (image.size() != base.size()) image = image.scaled(base.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
                    applyRop(base, image);
                    bitmap->SetImage(base);
                    FStripItem = nullptr;
                    return;
                }
            }
        }
    }
    if (!TakePixels(image)) return;
    if (rop != SRCCOPY) {
        // Drawn with its raster operation onto a white picture of its size.
        QImage base(image.size(), QImage::Format_RGB32);
        base.fill(qRgb(255, 255, 255));
        applyRop(base, image);
        image = std::move(base);
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    FHost.Images.push_back(std::move(bitmap));
    item->ImageIndex = static_cast<int>(FHost.Images.size() - 1);
    FStripItem = nullptr;
    Add(std::move(item));
}

void TzpMetafileRun::SetDibToDevice(const TzpEmfRecord& record) {
    if (!FHost.ImageSwitch) return;
    const std::optional<TzpDibStrip> strip = ReadSetDibToDevice(record.Data);
    if (!strip) return;
    const TzpRect& source = strip->Source;
    QImage image = PickSource(strip->Strip, source.left, source.top, source.right - source.left, source.bottom - source.top)
                       .convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return;
    const TzpRect& dest = strip->Dest;

    // A strip that continues the last one's picture, above or below it, joins it.
    const TzpRectD box = MapRect(dest.left, dest.top, dest.right, dest.bottom);
    if (FStripItem != nullptr && !FHost.Items.empty() && FHost.Items.back().get() == FStripItem &&
        PageTransform().IsAxisAligned() && Near(FStripItem->X, box.Left) && Near(FStripItem->Width, box.Right - box.Left) &&
        FStripItem->ImageIndex >= 0 && static_cast<std::size_t>(FStripItem->ImageIndex) < FHost.Images.size()) {
        auto* bitmap = dynamic_cast<TBitmap*>(FHost.Images[static_cast<std::size_t>(FStripItem->ImageIndex)].get());
        const double bottom = FStripItem->Y + FStripItem->Height;
        const bool below = std::fabs(box.Top - bottom) < 0.5, above = std::fabs(box.Bottom - FStripItem->Y) < 0.5;
        if (bitmap != nullptr && bitmap->Width() == image.width() && (below || above) &&
            static_cast<std::int64_t>(bitmap->Height()) + image.height() <= kMaxDibPixels / std::max(1, image.width()) &&
            TakePixels(image)) {
            const QImage held = bitmap->Image().convertToFormat(QImage::Format_RGB32);
            QImage grown(image.width(), held.height() + image.height(), QImage::Format_RGB32);
            const QImage& first = below ? held : image;
            const QImage& second = below ? image : held;
            for (int y = 0; y < first.height(); ++y) {
                std::copy_n(first.constScanLine(y), first.bytesPerLine(), grown.scanLine(y));
            }
            for (int y = 0; y < second.height(); ++y) {
                std::copy_n(second.constScanLine(y), second.bytesPerLine(), grown.scanLine(first.height() + y));
            }
            bitmap->SetImage(grown);
            const TzpRectD joined{FStripItem->X, std::min(FStripItem->Y, box.Top), FStripItem->X + FStripItem->Width,
                                  std::max(bottom, box.Bottom)};
            FStripItem->SetFromRect(joined);
            FStripItem->Destination = joined;
            return;
        }
    }
    PlaceImage(std::move(image), dest, SRCCOPY, false);
    if (!FHost.Items.empty()) FStripItem = dynamic_cast<TzpImageItem*>(FHost.Items.back().get());
}

void TzpMetafileRun::PatternRect(const TzpRect& logical, std::uint32_t rop) {
    if (!FHost.ShapeSwitch || rop == kRopDestination || rop == DSTINVERT) return;
    TBrush brush = PageBrush();
    if (rop == BLACKNESS || rop == WHITENESS) {
        brush = TBrush();
        brush.SetColor(rop == BLACKNESS ? clBlack : clWhite);
    }
    if (brush.Style() == TBrushStyle::bsClear) return;
    // The rectangle is painted exactly: a one-pixel outline in the brush
    // colour covers its right and bottom edges (a hatch keeps its lines only).
    TPen pen;
    pen.SetWidth(1);
    pen.SetColor(brush.Color());
    if (brush.Style() != TBrushStyle::bsSolid || brush.Bitmap() != nullptr) pen.SetStyle(TPenStyle::psClear);
    auto shape = std::make_unique<TzpShapeItem>();
    shape->Brush = brush;
    shape->Pen = pen;
    if (PageTransform().IsAxisAligned()) {
        const TzpRectD box = MapRect(logical.left, logical.top, logical.right, logical.bottom);
        if (!(box.Right > box.Left) || !(box.Bottom > box.Top)) return;  // nothing is painted
        shape->Kind = skRectangle;
        shape->Points = {{box.Left, box.Top}, {box.Right, box.Bottom}};
    } else {
        if (logical.IsEmpty() && (logical.left == logical.right || logical.top == logical.bottom)) return;
        const TzpPoint corners[4] = {{logical.left, logical.top}, {logical.right, logical.top},
                                     {logical.right, logical.bottom}, {logical.left, logical.bottom}};
        shape->Kind = skPolygon;
        shape->Points = MapPoints(corners);
    }
    Add(std::move(shape));
}

}  // namespace tolvane::metaproc
