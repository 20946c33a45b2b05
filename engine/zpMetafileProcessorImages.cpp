// The metafile processor's transfer records: bitmaps into image items (one
// item for the records that combine into one picture through their raster
// operations, one for the strips of one picture), and transfers without a
// source, the way solid fills are recorded, into rectangles.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/zpMetafileProcessorRun.h"
#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpEmfRecords.h"

namespace tolvane::metaproc {

namespace {

// Raster operations that leave the destination as it is, or invert it.
constexpr std::uint32_t kRopDestination = 0x00AA0029;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The source rectangle (top-down pixel coordinates; negative extents
// mirror) picked from a bitmap, as an opaque image.
TzpRasterImage PickSource(const TzpDib& dib, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy) {
    const bool mirrorX = cx < 0, mirrorY = cy < 0;
    if (mirrorX) x += cx;
    if (mirrorY) y += cy;
    const TzpRect source{ClampToInt32(x), ClampToInt32(y), ClampToInt32(x + std::llabs(cx)), ClampToInt32(y + std::llabs(cy))};
    TzpPoint origin;
    TzpRasterImage image = DibToImage(dib, source, origin);
    if (image.IsNull() || (!mirrorX && !mirrorY)) return image;
    return image.Mirrored(mirrorX, mirrorY);
}

}  // namespace

bool TzpMetafileRun::TakePixels(const TzpRasterImage& image) {
    const std::int64_t pixels = static_cast<std::int64_t>(image.Width()) * image.Height();
    if (pixels > kMaxImagePixels - FImagePixels) return false;
    FImagePixels += pixels;
    return true;
}

void TzpMetafileRun::Transfer(const TzpEmfRecord& record, const TzpEmrBitmapTransfer& t, bool rowsFromBottom) {
    if (t.InfoSize == 0) {
        PatternRect(t.Dest, t.Rop);
        return;
    }
    if (!FHost.ImageSwitch) return;
    const std::optional<TzpDib> dib = ReadTransferDib(record.Data, t);
    if (!dib) return;
    // STRETCHDIBITS counts rows from the bottom of a bottom-up bitmap; the others from the top.
    const std::int64_t top =
        rowsFromBottom && dib->Height > 0 ? std::int64_t{dib->Height} - t.YSrc - t.CySrc : std::int64_t{t.YSrc};
    PlaceImage(PickSource(*dib, t.XSrc, top, t.CxSrc, t.CySrc), t.Dest, t.Rop, true);
}

void TzpMetafileRun::AlphaBlend(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& record) {
    const TzpBlendMode mode = std::exchange(FNextBlend, TzpBlendMode::Normal);
    if (!FHost.ImageSwitch || t.InfoSize == 0) return;
    const std::optional<TzpDib> dib = ReadTransferDib(record.Data, t);
    if (!dib) return;
    const TzpRect source{t.XSrc, t.YSrc, ClampToInt32(std::int64_t{t.XSrc} + t.CxSrc),
                         ClampToInt32(std::int64_t{t.YSrc} + t.CySrc)};
    PlaceImage(AlphaBlendPicture(*dib, source, t.Rop), t.Dest, SRCCOPY, false, mode);
}

void TzpMetafileRun::PlaceImage(TzpRasterImage image, const TzpRect& dest, std::uint32_t rop, bool combine,
                                TzpBlendMode blend) {
    if (image.IsNull()) return;
    const bool alpha = AnyTranslucent(image);
    image = image.Converted(alpha ? TzpRasterFormat::rfARGB32 : TzpRasterFormat::rfRGB32);
    // The destination on the page: an upright picture mirrored as the
    // mapped corners say.
    const TzpPointD a = MapPoint(dest.left, dest.top), b = MapPoint(dest.right, dest.bottom);
    const TzpRectD box = MapRect(dest.left, dest.top, dest.right, dest.bottom);
    if (!(box.Right > box.Left) || !(box.Bottom > box.Top)) return;
    if (PageTransform().IsAxisAligned() && (b.X < a.X || b.Y < a.Y)) image = image.Mirrored(b.X < a.X, b.Y < a.Y);
    auto item = std::make_unique<TzpImageItem>();
    item->SetFromRect(box);
    item->Destination = box;
    item->ImageSettings = FHost.ImageSettings;

    const TzpPixel pattern = PixelOf(FModel.State().Brush.Color);
    const auto applyRop = [rop, pattern](TzpRasterImage& target, const TzpRasterImage& source) {
        for (int y = 0; y < target.Height(); ++y) {
            TzpPixel* d = target.Row(y);
            const TzpPixel* s = source.ConstRow(y);
            for (int x = 0; x < target.Width(); ++x) d[x] = ApplyRop(rop, s[x], d[x], pattern);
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
                TzpRasterImage base = bitmap->Raster().Converted(TzpRasterFormat::rfRGB32);
                if (!base.IsNull()) {
                    if (!image.SameSize(base)) image = image.Scaled(base.Width(), base.Height());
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
        TzpRasterImage base(image.Width(), image.Height(), TzpRasterFormat::rfRGB32);
        base.Fill(MakePixel(255, 255, 255));
        applyRop(base, image);
        image = std::move(base);
    }
    auto bitmap = std::make_unique<TBitmap>();
    if (alpha) {
        bitmap->SetPixelFormat(TPixelFormat::pf32bit);
        bitmap->SetBlendMode(blend);
    }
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
    TzpRasterImage image =
        PickSource(strip->Strip, source.left, source.top, source.right - source.left, source.bottom - source.top)
            .Converted(TzpRasterFormat::rfRGB32);
    if (image.IsNull()) return;
    const TzpRect& dest = strip->Dest;

    // A strip that continues the last one's picture, above or below it, joins it.
    const TzpRectD box = MapRect(dest.left, dest.top, dest.right, dest.bottom);
    if (FStripItem != nullptr && !FHost.Items.empty() && FHost.Items.back().get() == FStripItem &&
        PageTransform().IsAxisAligned() && Near(FStripItem->X, box.Left) && Near(FStripItem->Width, box.Right - box.Left) &&
        FStripItem->ImageIndex >= 0 && static_cast<std::size_t>(FStripItem->ImageIndex) < FHost.Images.size()) {
        auto* bitmap = dynamic_cast<TBitmap*>(FHost.Images[static_cast<std::size_t>(FStripItem->ImageIndex)].get());
        const double bottom = FStripItem->Y + FStripItem->Height;
        const bool below = std::fabs(box.Top - bottom) < 0.5, above = std::fabs(box.Bottom - FStripItem->Y) < 0.5;
        if (bitmap != nullptr && bitmap->Width() == image.Width() && (below || above) &&
            static_cast<std::int64_t>(bitmap->Height()) + image.Height() <= kMaxDibPixels / std::max(1, image.Width()) &&
            TakePixels(image)) {
            const TzpRasterImage held = bitmap->Raster().Converted(TzpRasterFormat::rfRGB32);
            TzpRasterImage grown(image.Width(), held.Height() + image.Height(), TzpRasterFormat::rfRGB32);
            const TzpRasterImage& first = below ? held : image;
            const TzpRasterImage& second = below ? image : held;
            for (int y = 0; y < first.Height(); ++y) {
                std::copy_n(first.ConstScanLine(y), first.BytesPerLine(), grown.ScanLine(y));
            }
            for (int y = 0; y < second.Height(); ++y) {
                std::copy_n(second.ConstScanLine(y), second.BytesPerLine(), grown.ScanLine(first.Height() + y));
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
