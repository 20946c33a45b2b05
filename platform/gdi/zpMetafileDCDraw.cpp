// The drawing records of the metafile recorder and the bounds they add to
// the header.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpMetafileDC.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane {

namespace {

// True when every coordinate fits a signed 16-bit value; this picks the compact record form with
// half the point bytes. A single point at x = 40000 sends the whole call to the 32-bit record.
bool Fits16(std::span<const TzpPoint> points) {
    return std::all_of(points.begin(), points.end(), [](const TzpPoint& p) {
        return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
    });
}

// The sum of the figure sizes, when the points hold that many.
std::optional<std::size_t> PointsUsed(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) {
    // The sum is kept in 64 bits so many large counts cannot wrap it. No counts, counts adding to
    // zero, or a sum beyond the points gives nullopt. For example, counts {3, 4} with 9 points
    // gives 7, and the last two points are left out.
    std::uint64_t total = 0;
    for (const std::uint32_t c : counts) total += c;
    if (counts.empty() || total == 0 || total > points.size()) return std::nullopt;
    return static_cast<std::size_t>(total);
}

}  // namespace

// ---- Bounds ----

TzpRect TzpMetafileDC::Include(const TzpBoundsD& d) {
    TzpRect r;
    // Left and top round down and right and bottom round up less one, giving inclusive pixel
    // bounds. For example, x from 10.2 to 20.0 gives left 10 and right 19.
    r.left = RoundToInt32(std::floor(d.left));
    r.top = RoundToInt32(std::floor(d.top));
    // A zero-width extent still covers one pixel: 10.0 to 10.0 gives ceil 10 − 1 = 9, raised to
    // 10.
    r.right = std::max(r.left, RoundToInt32(std::ceil(d.right) - 1));
    r.bottom = std::max(r.top, RoundToInt32(std::ceil(d.bottom) - 1));
    // The first drawing record sets the header's bounds and later ones widen them. With none,
    // Finish writes the empty {0, 0, -1, -1}.
    if (!FHasBounds) {
        FBounds = r;
        FHasBounds = true;
    } else {
        FBounds.left = std::min(FBounds.left, r.left);
        FBounds.top = std::min(FBounds.top, r.top);
        FBounds.right = std::max(FBounds.right, r.right);
        FBounds.bottom = std::max(FBounds.bottom, r.bottom);
    }
    return r;
}

namespace {

void Inflate(TzpBoundsD& r, double by) {
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
}

}  // namespace

// A null pen adds nothing. Otherwise the width is scaled by the mapping's mean scale and kept at
// one device pixel at least before halving. Width 3 at scale 2 gives 3, and width 0 gives 0.5.
double TzpMetafileDC::PenHalfWidth() const {
    const TzpLogPen& pen = State().Pen;
    if (pen.IsNull()) return 0;
    return std::max(1.0, std::fabs(static_cast<double>(pen.Width)) * LogicalToDeviceAffine().MeanScale()) / 2;
}

TzpRect TzpMetafileDC::BoundsOf(std::span<const TzpPoint> points, bool withPen) {
    // Each logical point is mapped to device space and the first one seeds the box.
    const TzpAffine m = LogicalToDeviceAffine();
    TzpBoundsD d;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double x, y;
        m.Map(points[i].x, points[i].y, x, y);
        if (i == 0) {
            d = {x, y, x, y};
            continue;
        }
        d.left = std::min(d.left, x);
        d.top = std::min(d.top, y);
        d.right = std::max(d.right, x);
        d.bottom = std::max(d.bottom, y);
    }
    // The pen is centred on the path, so half its width reaches outside the points on every side.
    if (withPen) Inflate(d, PenHalfWidth());
    return Include(d);
}

TzpRect TzpMetafileDC::BoundsOfRect(const TzpRect& rect, bool withPen) {
    // Images and blits pass withPen false, because the pen does not draw them.
    TzpBoundsD d = MapRectBounds(LogicalToDeviceAffine(), rect.left, rect.top, rect.right, rect.bottom);
    if (withPen) Inflate(d, PenHalfWidth());
    return Include(d);
}

// ---- Drawing ----

void TzpMetafileDC::WritePoly(std::uint32_t type16, std::uint32_t type32, std::span<const TzpPoint> points) {
    // The bounds come first in the record body, and computing them also grows the header's bounds.
    // The layout is bounds, point count, then the points.
    const TzpRect bounds = BoundsOf(points, true);
    const bool small = Fits16(points);
    const std::size_t start = Begin(small ? type16 : type32);
    WriteRectL(FOut, bounds);
    FOut.U32(static_cast<std::uint32_t>(points.size()));
    for (const TzpPoint& p : points) {
        if (small) {
            // Fits16 has checked every point, so the narrowing casts keep the values.
            FOut.I16(static_cast<std::int16_t>(p.x));
            FOut.I16(static_cast<std::int16_t>(p.y));
        } else {
            WritePointL(FOut, p);
        }
    }
    End(start);
}

void TzpMetafileDC::WritePolyPoly(std::uint32_t type16, std::uint32_t type32, std::span<const TzpPoint> points,
                                  std::span<const std::uint32_t> counts) {
    const std::optional<std::size_t> used = PointsUsed(points, counts);
    if (!used) return;
    // The points are cut to the counts' sum, so the record's point total matches its figure sizes.
    // The layout is bounds, figure count, point count, each count, then the points.
    points = points.first(*used);
    const TzpRect bounds = BoundsOf(points, true);
    const bool small = Fits16(points);
    const std::size_t start = Begin(small ? type16 : type32);
    WriteRectL(FOut, bounds);
    FOut.U32(static_cast<std::uint32_t>(counts.size()));
    FOut.U32(static_cast<std::uint32_t>(points.size()));
    for (const std::uint32_t c : counts) FOut.U32(c);
    for (const TzpPoint& p : points) {
        if (small) {
            FOut.I16(static_cast<std::int16_t>(p.x));
            FOut.I16(static_cast<std::int16_t>(p.y));
        } else {
            WritePointL(FOut, p);
        }
    }
    End(start);
}

void TzpMetafileDC::LineTo(TzpPoint point) {
    if (!Recording()) return;
    // Sync runs before the current position is read, so the position used is the one the metafile
    // holds.
    Sync();
    const TzpPoint both[2] = {State().CurrentPosition, point};
    BoundsOf(both, true);
    WritePointRecord(EMR_LINETO, point);
    // Both the live state and FRecorded take the end point, so the next Sync writes no
    // EMR_MOVETOEX for a move the line already made.
    MutableState().CurrentPosition = point;
    FRecorded.CurrentPosition = point;
}

void TzpMetafileDC::Polyline(std::span<const TzpPoint> points) {
    // An empty point list writes nothing, not even state records.
    if (!Recording() || points.empty()) return;
    Sync();
    WritePoly(EMR_POLYLINE16, EMR_POLYLINE, points);
}

void TzpMetafileDC::PolylineTo(std::span<const TzpPoint> points) {
    if (!Recording() || points.empty()) return;
    Sync();
    // The first segment starts at the current position, so the header's bounds take it in. The
    // record's own bounds come from the points alone.
    const TzpPoint from[1] = {State().CurrentPosition};
    BoundsOf(from, true);
    WritePoly(EMR_POLYLINETO16, EMR_POLYLINETO, points);
    MutableState().CurrentPosition = points.back();
    FRecorded.CurrentPosition = points.back();
}

void TzpMetafileDC::Polygon(std::span<const TzpPoint> points) {
    if (!Recording() || points.empty()) return;
    Sync();
    WritePoly(EMR_POLYGON16, EMR_POLYGON, points);
}

void TzpMetafileDC::PolyPolygon(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) {
    // The counts are checked before Sync, so a call that draws nothing leaves no state records
    // either.
    if (!Recording() || !PointsUsed(points, counts)) return;
    Sync();
    WritePolyPoly(EMR_POLYPOLYGON16, EMR_POLYPOLYGON, points, counts);
}

void TzpMetafileDC::PolyPolyline(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) {
    if (!Recording() || !PointsUsed(points, counts)) return;
    Sync();
    WritePolyPoly(EMR_POLYPOLYLINE16, EMR_POLYPOLYLINE, points, counts);
}

void TzpMetafileDC::PolyBezier(std::span<const TzpPoint> points) {
    // A Bézier needs one start point and three per curve: 4, 7, 10 and so on. Any other count is
    // ignored.
    if (!Recording() || points.size() < 4 || (points.size() - 1) % 3 != 0) return;
    Sync();
    WritePoly(EMR_POLYBEZIER16, EMR_POLYBEZIER, points);
}

void TzpMetafileDC::PolyBezierTo(std::span<const TzpPoint> points) {
    // A BezierTo starts at the current position, so it needs three points per curve and at least
    // one curve.
    if (!Recording() || points.empty() || points.size() % 3 != 0) return;
    Sync();
    const TzpPoint from[1] = {State().CurrentPosition};
    BoundsOf(from, true);
    WritePoly(EMR_POLYBEZIERTO16, EMR_POLYBEZIERTO, points);
    MutableState().CurrentPosition = points.back();
    FRecorded.CurrentPosition = points.back();
}

void TzpMetafileDC::WriteBoxRecord(std::uint32_t type, const TzpRect& box) {
    // The rectangle is written in logical units after the device-space bounds that go into the
    // header.
    BoundsOfRect(box, true);
    const std::size_t start = Begin(type);
    WriteRectL(FOut, box);
    End(start);
}

void TzpMetafileDC::WriteArcRecord(std::uint32_t type, const TzpRect& box, TzpPoint start, TzpPoint end) {
    BoundsOfRect(box, true);
    const std::size_t at = Begin(type);
    WriteRectL(FOut, box);
    WritePointL(FOut, start);
    WritePointL(FOut, end);
    End(at);
}

void TzpMetafileDC::Rectangle(const TzpRect& rect) {
    if (!Recording()) return;
    Sync();
    WriteBoxRecord(EMR_RECTANGLE, rect);
}

void TzpMetafileDC::RoundRect(const TzpRect& rect, TzpSize corner) {
    if (!Recording()) return;
    Sync();
    // The bounds come from the rectangle alone; the corner size does not widen them.
    BoundsOfRect(rect, true);
    const std::size_t start = Begin(EMR_ROUNDRECT);
    WriteRectL(FOut, rect);
    WriteSizeL(FOut, corner);
    End(start);
}

void TzpMetafileDC::Ellipse(const TzpRect& rect) {
    if (!Recording()) return;
    Sync();
    WriteBoxRecord(EMR_ELLIPSE, rect);
}

void TzpMetafileDC::Arc(const TzpRect& box, TzpPoint start, TzpPoint end) {
    if (!Recording()) return;
    Sync();
    WriteArcRecord(EMR_ARC, box, start, end);
}

void TzpMetafileDC::Chord(const TzpRect& box, TzpPoint start, TzpPoint end) {
    if (!Recording()) return;
    Sync();
    WriteArcRecord(EMR_CHORD, box, start, end);
}

void TzpMetafileDC::Pie(const TzpRect& box, TzpPoint start, TzpPoint end) {
    if (!Recording()) return;
    Sync();
    WriteArcRecord(EMR_PIE, box, start, end);
}

TzpRect TzpMetafileDC::TextBounds(TzpPoint reference, std::uint32_t options, const TzpRect* rect,
                                  std::span<const std::int32_t> dx) {
    const TzpDCState& s = State();
    // The box spans the summed advances across and the font's height down, placed about the
    // reference point by the text alignment.
    const TzpTextMetrics metrics = TextMeasurer().Metrics(s.Font);
    double width = 0;
    for (const std::int32_t d : dx) width += d;
    const double height = metrics.Height;
    double x0 = 0, x1 = width;
    // TA_CENTER includes TA_RIGHT's bit, so it is tested as a whole and first. A width of 30
    // centred gives x from -15 to 15.
    if ((s.TextAlign & TA_CENTER) == TA_CENTER) {
        x0 = -width / 2;
        x1 = width / 2;
    } else if (s.TextAlign & TA_RIGHT) {
        x0 = -width;
        x1 = 0;
    }
    double y0 = 0, y1 = height;
    // TA_BASELINE likewise includes TA_BOTTOM's bit. On the baseline the box runs from the ascent
    // above to the descent below it.
    if ((s.TextAlign & TA_BASELINE) == TA_BASELINE) {
        y0 = -metrics.Ascent;
        y1 = metrics.Descent;
    } else if (s.TextAlign & TA_BOTTOM) {
        y0 = -height;
        y1 = 0;
    }
    // Along the baseline (cos, -sin) and down from it (sin, cos), y pointing down.
    const double angle = s.Font.Escapement / 10.0 * std::numbers::pi / 180;
    const double c = std::cos(angle), sn = std::sin(angle);
    const TzpAffine m = LogicalToDeviceAffine();
    TzpBoundsD d;
    bool first = true;
    const auto add = [&](double lx, double ly) {
        double x, y;
        m.Map(lx, ly, x, y);
        if (first) {
            d = {x, y, x, y};
            first = false;
            return;
        }
        d.left = std::min(d.left, x);
        d.top = std::min(d.top, y);
        d.right = std::max(d.right, x);
        d.bottom = std::max(d.bottom, y);
    };
    // All four corners are rotated about the reference point and then mapped, so the bounds hold
    // the turned box.
    for (const double u : {x0, x1}) {
        for (const double v : {y0, y1}) add(reference.x + u * c + v * sn, reference.y - u * sn + v * c);
    }
    // The opaque rectangle is painted too, but only when one is given and ETO_OPAQUE is set.
    if (rect != nullptr && (options & ETO_OPAQUE)) {
        add(rect->left, rect->top);
        add(rect->right, rect->top);
        add(rect->right, rect->bottom);
        add(rect->left, rect->bottom);
    }
    return Include(d);
}

void TzpMetafileDC::ExtTextOut(TzpPoint reference, std::uint32_t options, const TzpRect* rect,
                               std::u16string_view text, std::span<const std::int32_t> dx) {
    if (!Recording()) return;
    Sync();
    // The dx values are used as given only when there is one per character.
    std::vector<std::int32_t> advances(dx.begin(), dx.end());
    if (advances.size() != text.size()) {
        // Whole units that add up to the rounded running sum of the measured advances.
        advances.clear();
        // Rounding the running sum keeps any drift from building up. Advances of 3.4 each give
        // sums 3.4, 6.8 and 10.2, rounded to 3, 7 and 10, so the written advances are 3, 4 and 3.
        double sum = 0;
        std::int32_t placed = 0;
        for (const double a : TextMeasurer().Advances(State().Font, text)) {
            sum += a;
            advances.push_back(RoundToInt32(sum) - placed);
            placed += advances.back();
        }
        // If the measurer returns a different count, the list is padded with zeros or cut to one
        // advance per character.
        advances.resize(text.size(), 0);
    }
    const TzpRect bounds = TextBounds(reference, options, rect, advances);
    // Any world transform other than identity records the advanced mode, with both scale factors
    // zero.
    const bool advanced = State().World != TzpXForm{};
    const TzpAffine mapping = MappingTransform(State(), DpiX(), DpiY());
    const std::size_t start = Begin(EMR_EXTTEXTOUTW);
    WriteRectL(FOut, bounds);
    FOut.U32(advanced ? GM_ADVANCED : GM_COMPATIBLE);
    // Page units to 0.01 mm, for readers of the compatible mode.
    FOut.F32(advanced ? 0.0f : static_cast<float>(std::fabs(mapping.m11) * 2540.0 / DpiX()));
    FOut.F32(advanced ? 0.0f : static_cast<float>(std::fabs(mapping.m22) * 2540.0 / DpiY()));
    // The UTF-16 string is padded to whole 4-byte units, so 3 characters take 8 bytes.
    const std::size_t stringBytes = (2 * text.size() + 3) / 4 * 4;
    WritePointL(FOut, reference);
    FOut.U32(static_cast<std::uint32_t>(text.size()));
    // The string sits right after the fixed part, and the advances follow the padded string.
    FOut.U32(static_cast<std::uint32_t>(kEmrExtTextOutFixed));
    // With no rectangle, the opaque and clipped flags have nothing to act on and are cleared.
    FOut.U32(rect != nullptr ? options : options & ~(ETO_OPAQUE | ETO_CLIPPED));
    WriteRectL(FOut, rect != nullptr ? *rect : TzpRect{});
    FOut.U32(static_cast<std::uint32_t>(kEmrExtTextOutFixed + stringBytes));
    for (const char16_t ch : text) FOut.U16(ch);
    // This padding makes the advances start exactly at the offset written above.
    FOut.Pad(4);
    for (const std::int32_t a : advances) FOut.I32(a);
    End(start);
}

void TzpMetafileDC::StretchDIBits(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap,
                                  std::uint32_t rop) {
    // A zero or negative width, a zero height, or bits shorter than the image needs writes
    // nothing. A negative height marks a top-down bitmap.
    if (!Recording() || bitmap.Width <= 0 || bitmap.Height == 0) return;
    const std::size_t bitsSize = DibBitsSize(bitmap);
    if (bitmap.Bits.size() < bitsSize) return;
    Sync();
    const TzpRect bounds = BoundsOfRect(dest, false);
    const std::size_t infoSize = BitmapInfoSize(bitmap);
    // Records count source rows from the bottom of a bottom-up bitmap.
    const std::int32_t ySource = bitmap.Height > 0 ? bitmap.Height - source.bottom : source.top;
    const std::size_t start = Begin(EMR_STRETCHDIBITS);
    WriteRectL(FOut, bounds);
    FOut.I32(dest.left);
    FOut.I32(dest.top);
    FOut.I32(source.left);
    FOut.I32(ySource);
    FOut.I32(source.Width());
    FOut.I32(source.Height());
    // The bitmap info follows the fixed part, and the bits follow the info.
    FOut.U32(static_cast<std::uint32_t>(kEmrStretchDIBitsFixed));
    FOut.U32(static_cast<std::uint32_t>(infoSize));
    FOut.U32(static_cast<std::uint32_t>(kEmrStretchDIBitsFixed + infoSize));
    FOut.U32(static_cast<std::uint32_t>(bitsSize));
    FOut.U32(DIB_RGB_COLORS);
    FOut.U32(rop);
    FOut.I32(dest.Width());
    FOut.I32(dest.Height());
    WriteBitmapInfo(FOut, bitmap);
    // Only the bytes the image needs are written, even when the buffer is longer.
    FOut.Append(std::span<const std::uint8_t>(bitmap.Bits).first(bitsSize));
    End(start);
}

void TzpMetafileDC::AlphaBlend(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap,
                               std::uint8_t constantAlpha, TzpBlendMode mode) {
    // Only 32-bit bitmaps are blended. A constant alpha of zero would draw nothing, so it writes
    // nothing.
    if (!Recording() || bitmap.Width <= 0 || bitmap.Height == 0 || bitmap.BitCount != 32 || constantAlpha == 0) return;
    const std::size_t bitsSize = DibBitsSize(bitmap);
    if (bitmap.Bits.size() < bitsSize) return;
    Sync();
    // The mode comment follows the synced state and comes just before the blend record it
    // describes.
    if (mode != TzpBlendMode::Normal) GdiComment(BlendModeComment(mode));
    const TzpRect bounds = BoundsOfRect(dest, false);
    const std::size_t infoSize = BitmapInfoSize(bitmap);
    const std::size_t start = Begin(EMR_ALPHABLEND);
    WriteRectL(FOut, bounds);
    FOut.I32(dest.left);
    FOut.I32(dest.top);
    FOut.I32(dest.Width());
    FOut.I32(dest.Height());
    // The four bytes hold operation and flags (both zero) in the low two, the constant alpha in
    // the third and the alpha format in the fourth.
    FOut.U32(static_cast<std::uint32_t>(constantAlpha) << 16 | std::uint32_t{kAcSrcAlpha} << 24);
    FOut.I32(source.left);
    FOut.I32(source.top);
    WriteXForm(FOut, TzpXForm{});
    FOut.U32(0);  // source background colour
    FOut.U32(DIB_RGB_COLORS);
    FOut.U32(static_cast<std::uint32_t>(kEmrAlphaBlendFixed));
    FOut.U32(static_cast<std::uint32_t>(infoSize));
    FOut.U32(static_cast<std::uint32_t>(kEmrAlphaBlendFixed + infoSize));
    FOut.U32(static_cast<std::uint32_t>(bitsSize));
    FOut.I32(source.Width());
    FOut.I32(source.Height());
    WriteBitmapInfo(FOut, bitmap);
    FOut.Append(std::span<const std::uint8_t>(bitmap.Bits).first(bitsSize));
    End(start);
}

void TzpMetafileDC::WriteBitBlt(const TzpRect& rect, std::uint32_t rop) {
    // A pattern-only blit has no source, so its bitmap offsets and sizes are all zero.
    const TzpRect bounds = BoundsOfRect(rect, false);
    const std::size_t start = Begin(EMR_BITBLT);
    WriteRectL(FOut, bounds);
    FOut.I32(rect.left);
    FOut.I32(rect.top);
    FOut.I32(rect.Width());
    FOut.I32(rect.Height());
    FOut.U32(rop);
    FOut.I32(0);  // source origin
    FOut.I32(0);
    WriteXForm(FOut, TzpXForm{});
    FOut.U32(0);               // source background colour
    FOut.U32(DIB_RGB_COLORS);  // source usage
    FOut.Zeros(16);            // no source bitmap
    End(start);
}

void TzpMetafileDC::FillRect(const TzpRect& rect, const TzpLogBrush& brush) {
    if (!Recording() || brush.IsNull()) return;
    // Sync leaves the brush alone, so a brush used for a single fill does not become the selected
    // one.
    Sync(false);
    if (brush == FRecorded.Brush) {
        WriteBitBlt(rect, PATCOPY);
        return;
    }
    // The brush is selected for this one call, then the current one again.
    const std::optional<TzpStockObject> stock = FindStockBrush(brush);
    // The temporary brush gets no reference: a stock brush stays, and a created one is deleted and
    // its slot freed right after the fill.
    const std::uint32_t handle = stock ? *stock : CreateBrush(brush);
    WriteU32Record(EMR_SELECTOBJECT, handle);
    WriteBitBlt(rect, PATCOPY);
    // This puts back the brush the metafile had selected before the fill.
    WriteU32Record(EMR_SELECTOBJECT, FSelection.Brush);
    if (!stock) {
        WriteU32Record(EMR_DELETEOBJECT, handle);
        FSlots.Free(handle);
    }
}

void TzpMetafileDC::GdiComment(std::span<const std::uint8_t> data) {
    if (!Recording()) return;
    // A comment does not call Sync, so it brings no state records with it. End pads its data to 4
    // bytes.
    const std::size_t start = Begin(EMR_GDICOMMENT);
    FOut.U32(static_cast<std::uint32_t>(data.size()));
    FOut.Append(data);
    End(start);
}

}  // namespace tolvane
