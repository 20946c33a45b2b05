/*
 * Records device context calls as Windows metafile records in an anisotropic mapping whose units
 * are a whole fraction of a pixel. Each drawing call first runs Sync, which compares the wanted
 * clip, pen, brush, font and text settings with what has already been written (FRecorded) and
 * writes only what differs; object handles come from a slot table with reference counts, so an
 * object still selected or saved is not deleted. Begin and End frame every record and patch its
 * size in 16-bit words. Finish adds the end record and the header; ConvertToPlaceableWmf plays an
 * enhanced metafile into such a device context.
 */
#include "platform/gdi/zpWmfWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/zpCodePage1252.h"
#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpRegion.h"

namespace tolvane {

namespace {

constexpr int kMaxUnitsPerPixel = 16;
constexpr std::uint8_t kSymbolCharset = 2;
// Points of one polygon or polyline record (its count is a signed 16-bit number).
constexpr std::size_t kMaxRecordPoints = 32767;

// NaN fails v == v and becomes 0; other values are clamped to 16 bits, so 40000 becomes 32767.
std::int16_t Clamp16(double v) {
    if (!(v == v)) return 0;
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

// The Windows-1252 bytes of a text ('?' for what the code page lacks).
std::string ToAnsi(std::u16string_view text, bool symbol) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (symbol) {
            // Example: U+F041 and U+0041 both give 0x41.
            out.push_back(static_cast<char>(c & 0xFF));  // symbol fonts: U+F0xx and plain bytes alike
            continue;
        }
        const std::optional<std::uint8_t> b = UnicodeToCp1252(c);
        out.push_back(static_cast<char>(b ? *b : '?'));
    }
    return out;
}

// Fewer points for a record that cannot hold them all.
std::vector<TzpVertexD> Thinned(std::span<const TzpVertexD> points) {
    if (points.size() <= kMaxRecordPoints) return {points.begin(), points.end()};
    std::vector<TzpVertexD> out;
    // i = 0 gives the first point and i = kMaxRecordPoints - 1 gives the last, so both ends
    // survive. Example: 65535 points give a step just over 2, taking about every second point.
    const double step = static_cast<double>(points.size() - 1) / (kMaxRecordPoints - 1);
    for (std::size_t i = 0; i < kMaxRecordPoints; ++i) out.push_back(points[static_cast<std::size_t>(std::lround(i * step))]);
    return out;
}

}  // namespace

TzpWmfDC::TzpWmfDC(TzpSize size, int dpi, int unitsPerPixel) : TzpDeviceContext(size, dpi, dpi) {
    const int largest = std::max({size.cx, size.cy, 1});
    // Units are chosen so the largest extent in units fits 16 bits. Example: 4000 pixels wide
    // asking for 16 units gives 32767 / 4000 = 8 units per pixel. The result never drops below 1.
    FUnits = std::clamp(std::min(unitsPerPixel, 32767 / largest), 1, kMaxUnitsPerPixel);
    FToUnits = TzpAffine::Scaling(FUnits, FUnits);
    // The window starts at 0,0 and spans the page in units; as in every record here, parameters go
    // in reverse order, so the extent is y then x.
    WriteU16Record(META_SETMAPMODE, MM_ANISOTROPIC);
    std::size_t start = Begin(META_SETWINDOWORG);
    FOut.I16(0);
    FOut.I16(0);
    End(start);
    start = Begin(META_SETWINDOWEXT);
    FOut.I16(Clamp16(static_cast<double>(size.cy) * FUnits));
    FOut.I16(Clamp16(static_cast<double>(size.cx) * FUnits));
    End(start);
}

// ---- Records ----

std::size_t TzpWmfDC::Begin(std::uint16_t function) {
    // A zero size is written first and patched by End; the returned offset is where the record
    // begins.
    const std::size_t start = FOut.Size();
    FOut.U32(0);
    FOut.U16(function);
    return start;
}

void TzpWmfDC::End(std::size_t start) {
    FOut.Pad(2);
    // The size counts the whole record, header included. Example: a record with one 16-bit
    // parameter is 4 + 2 + 2 = 8 bytes, 4 words.
    const auto words = static_cast<std::uint32_t>((FOut.Size() - start) / 2);
    FOut.PatchU32(start, words);
    FMaxRecordWords = std::max(FMaxRecordWords, words);
}

void TzpWmfDC::WriteU16Record(std::uint16_t function, std::uint16_t value) {
    const std::size_t start = Begin(function);
    FOut.U16(value);
    End(start);
}

void TzpWmfDC::WriteColorRecord(std::uint16_t function, TColorRef color) {
    const std::size_t start = Begin(function);
    // The high byte of the colour is dropped.
    FOut.U32(color & 0xFFFFFF);
    End(start);
}

// Composes the device context's logical-to-device mapping with the scaling to units.
TzpAffine TzpWmfDC::ToUnits() const { return Multiply(LogicalToDeviceAffine(), FToUnits); }

void TzpWmfDC::WritePoint(const TzpAffine& m, double x, double y) {
    double ux, uy;
    m.Map(x, y, ux, uy);
    FOut.I16(Clamp16(ux));
    FOut.I16(Clamp16(uy));
}

std::vector<TzpVertexD> TzpWmfDC::ToDouble(std::span<const TzpPoint> points) {
    std::vector<TzpVertexD> out;
    out.reserve(points.size());
    for (const TzpPoint& p : points) out.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    return out;
}

void TzpWmfDC::WritePolyRecord(std::uint16_t function, std::span<const TzpVertexD> points) {
    // An empty point list writes no record. Thinning keeps the count within the signed 16-bit
    // field.
    if (points.empty()) return;
    const std::vector<TzpVertexD> used = Thinned(points);
    const TzpAffine m = ToUnits();
    const std::size_t start = Begin(function);
    FOut.I16(static_cast<std::int16_t>(used.size()));
    for (const TzpVertexD& p : used) WritePoint(m, p.x, p.y);
    End(start);
}

// A box record (rectangle, ellipse) when the mapping keeps boxes upright;
// false when it rotates or skews them.
bool TzpWmfDC::WriteBox(std::uint16_t function, const TzpRect& box, const TzpSize* corner) {
    const TzpAffine m = ToUnits();
    // Corner sizes are scaled by the mapping's diagonal terms; the corners are written ordered,
    // bottom and right first, so a mirrored mapping still gives a proper box.
    if (!m.IsAxisAligned()) return false;
    double x0, y0, x1, y1;
    m.Map(box.left, box.top, x0, y0);
    m.Map(box.right, box.bottom, x1, y1);
    const std::size_t start = Begin(function);
    if (corner != nullptr) {
        FOut.I16(Clamp16(std::fabs(corner->cy * m.m22)));
        FOut.I16(Clamp16(std::fabs(corner->cx * m.m11)));
    }
    FOut.I16(Clamp16(std::max(y0, y1)));
    FOut.I16(Clamp16(std::max(x0, x1)));
    FOut.I16(Clamp16(std::min(y0, y1)));
    FOut.I16(Clamp16(std::min(x0, x1)));
    End(start);
    return true;
}

// ---- State ----

TzpWmfDC::TzpWmfPen TzpWmfDC::MapPen(const TzpLogPen& pen) const {
    TzpWmfPen out;
    std::uint32_t style = pen.Style & PS_STYLE_MASK;
    if (style == PS_USERSTYLE) style = PS_DASH;  // no dash arrays here
    // Any other style number beyond the known ones is written as dotted.
    if (style > PS_INSIDEFRAME) style = PS_DOT;
    out.Style = static_cast<std::uint16_t>(style | (pen.Style & (PS_ENDCAP_MASK | PS_JOIN_MASK)));
    // Width 0 stays 0; any other width is scaled by the mapping's mean scale.
    out.Width = pen.Width == 0 ? 0 : Clamp16(std::fabs(static_cast<double>(pen.Width)) * ToUnits().MeanScale());
    out.Color = pen.Color & 0xFFFFFF;
    return out;
}

TzpWmfDC::TzpWmfFont TzpWmfDC::MapFont(const TzpLogFont& font) const {
    const TzpAffine m = ToUnits();
    // Sizes scale along the text's own axes; a rotation of the mapping adds to the escapement.
    const double across = std::hypot(m.m21, m.m22);
    const double along = std::hypot(m.m11, m.m12);
    // The angle of the mapped x axis, in tenths of a degree, with y pointing down.
    const double turn = std::atan2(-m.m12, m.m11) * 1800 / std::numbers::pi;
    const auto tenths = [turn](std::int32_t angle) {
        double a = std::fmod(angle + turn, 3600.0);
        if (a < 0) a += 3600;
        // The final % 3600 is needed because lround of a value just under 3600 gives 3600.
        // Example: angle 3590 plus turn 20 gives 3610, stored as 10.
        return static_cast<std::int16_t>(std::lround(a) % 3600);
    };
    TzpWmfFont out;
    const double height = font.Height * across;
    // A nonzero height that maps below one unit becomes plus or minus 1, keeping its sign, since 0
    // asks for the default size.
    out.Height = font.Height == 0 ? 0 : Clamp16(std::fabs(height) < 1 ? std::copysign(1.0, height) : height);
    out.Width = Clamp16(font.Width * along);
    out.Escapement = tenths(font.Escapement);
    out.Orientation = tenths(font.Orientation);
    out.Weight = Clamp16(font.Weight);
    out.Flags = {font.Italic,        font.Underline,     font.StrikeOut, font.CharSet,
                 font.OutPrecision, font.ClipPrecision, font.Quality,   font.PitchAndFamily};
    // At most 31 units, so the 32-byte face field written by Sync always ends with a zero byte.
    out.Face = ToAnsi(std::u16string_view(font.FaceName).substr(0, 31), false);
    return out;
}

void TzpWmfDC::Release(std::uint32_t slot) {
    // A delete record is written only when the slot table reports the slot's last reference gone.
    if (slot != kNoSlot && FSlots.Release(slot)) WriteU16Record(META_DELETEOBJECT, static_cast<std::uint16_t>(slot));
}

// The new object is selected and referenced before the old one is released, so the old object is
// deleted only after it is no longer selected.
void TzpWmfDC::Select(std::uint32_t& slot, std::uint32_t created) {
    WriteU16Record(META_SELECTOBJECT, static_cast<std::uint16_t>(created));
    FSlots.AddRef(created);
    const std::uint32_t old = slot;
    slot = created;
    Release(old);
}

// The clip is recorded as its bounding box in units, not as the exact region. Since an
// intersecting clip can only shrink, a changed clip first restores the state saved before the old
// one.
void TzpWmfDC::SyncClip() {
    std::optional<TzpRect> wanted;
    if (State().HasClip) {
        const TzpRect b = RegionBounds(State().Clip);
        wanted = TzpRect{Clamp16(b.left * static_cast<double>(FUnits)), Clamp16(b.top * static_cast<double>(FUnits)),
                         Clamp16(b.right * static_cast<double>(FUnits)), Clamp16(b.bottom * static_cast<double>(FUnits))};
    }
    if (wanted == FClip) return;
    if (FBeforeClip) {
        // Undo the old clip; the objects and values go back with it.
        const std::int16_t back = -1;
        // A negative count restores the most recent save.
        WriteU16Record(META_RESTOREDC, static_cast<std::uint16_t>(back));
        // The restore reselects the saved objects, so the references held by later selections are
        // released and FRecorded goes back to the saved state.
        for (const std::uint32_t s : {FRecorded.PenSlot, FRecorded.BrushSlot, FRecorded.FontSlot}) Release(s);
        FRecorded = *FBeforeClip;
        FBeforeClip.reset();
    }
    if (wanted) {
        End(Begin(META_SAVEDC));
        FBeforeClip = FRecorded;
        // The saved copy holds its own reference to each object, so none is deleted while the
        // restore may still reselect it.
        for (const std::uint32_t s : {FRecorded.PenSlot, FRecorded.BrushSlot, FRecorded.FontSlot}) FSlots.AddRef(s);
        const std::size_t start = Begin(META_INTERSECTCLIPRECT);
        // The values were clamped to 16 bits when computed.
        FOut.I16(static_cast<std::int16_t>(wanted->bottom));
        FOut.I16(static_cast<std::int16_t>(wanted->right));
        FOut.I16(static_cast<std::int16_t>(wanted->top));
        FOut.I16(static_cast<std::int16_t>(wanted->left));
        End(start);
    }
    FClip = wanted;
}

void TzpWmfDC::Sync(const TzpLogPen& logicalPen, const TzpLogBrush& brush, bool withFont) {
    SyncClip();
    TzpWmfState& r = FRecorded;
    // Until something is selected, the device's own black pen and white brush are.
    const TzpWmfPen pen = MapPen(logicalPen);
    // The pen is compared in mapped form, so logical changes that map to the same pen write
    // nothing.
    if (pen != r.Pen) {
        const std::uint32_t slot = FSlots.Allocate();
        const std::size_t start = Begin(META_CREATEPENINDIRECT);
        FOut.U16(pen.Style);
        FOut.I16(pen.Width);
        // The y part of the pen width, always 0.
        FOut.I16(0);
        FOut.U32(pen.Color);
        End(start);
        Select(r.PenSlot, slot);
        r.Pen = pen;
    }
    TzpLogBrush wanted = brush;
    // Styles other than solid, null and hatched become solid, and unused hatch and colour are
    // zeroed, so brushes that draw alike compare equal and write no new record.
    if (wanted.Style != BS_SOLID && wanted.Style != BS_NULL && wanted.Style != BS_HATCHED) wanted.Style = BS_SOLID;
    if (wanted.Style != BS_HATCHED) wanted.Hatch = 0;
    if (wanted.Style == BS_NULL) wanted.Color = 0;
    if (wanted != r.Brush) {
        const std::uint32_t slot = FSlots.Allocate();
        const std::size_t start = Begin(META_CREATEBRUSHINDIRECT);
        FOut.U16(static_cast<std::uint16_t>(wanted.Style));
        FOut.U32(wanted.Color & 0xFFFFFF);
        FOut.U16(static_cast<std::uint16_t>(wanted.Hatch));
        End(start);
        Select(r.BrushSlot, slot);
        r.Brush = wanted;
    }
    if (withFont) {
        const TzpWmfFont font = MapFont(State().Font);
        // No font has been recorded until the first text call, so that call always writes one.
        if (!r.Font || font != *r.Font) {
            const std::uint32_t slot = FSlots.Allocate();
            const std::size_t start = Begin(META_CREATEFONTINDIRECT);
            for (const std::int16_t v : {font.Height, font.Width, font.Escapement, font.Orientation, font.Weight}) FOut.I16(v);
            for (const std::uint8_t b : font.Flags) FOut.U8(b);
            for (std::size_t i = 0; i < 32; ++i) FOut.U8(i < font.Face.size() ? static_cast<std::uint8_t>(font.Face[i]) : 0);
            End(start);
            Select(r.FontSlot, slot);
            r.Font = font;
        }
    }
    const TzpDCState& s = State();
    if (s.TextColor != r.TextColor) WriteColorRecord(META_SETTEXTCOLOR, r.TextColor = s.TextColor);
    if (s.BkColor != r.BkColor) WriteColorRecord(META_SETBKCOLOR, r.BkColor = s.BkColor);
    const auto value = [this](std::uint16_t function, std::uint32_t wantedValue, std::uint32_t& recorded) {
        if (wantedValue == recorded) return;
        WriteU16Record(function, static_cast<std::uint16_t>(wantedValue));
        recorded = wantedValue;
    };
    value(META_SETBKMODE, s.BkMode, r.BkMode);
    // The update-current-position flag is never written.
    value(META_SETTEXTALIGN, s.TextAlign & ~TA_UPDATECP, r.TextAlign);
    value(META_SETPOLYFILLMODE, s.PolyFillMode, r.PolyFillMode);
    value(META_SETROP2, s.ROP2, r.ROP2);
}

// ---- Drawing ----

void TzpWmfDC::LineTo(TzpPoint point) {
    if (!Recording()) return;
    Sync();
    // A line is written as a two-point polyline from the current position, which then moves to the
    // end point.
    const TzpPoint both[2] = {State().CurrentPosition, point};
    WritePolyRecord(META_POLYLINE, ToDouble(both));
    MutableState().CurrentPosition = point;
}

void TzpWmfDC::Polyline(std::span<const TzpPoint> points) {
    if (!Recording() || points.size() < 2) return;
    Sync();
    WritePolyRecord(META_POLYLINE, ToDouble(points));
}

void TzpWmfDC::PolylineTo(std::span<const TzpPoint> points) {
    if (!Recording() || points.empty()) return;
    Sync();
    // The current position becomes the first point of the polyline.
    std::vector<TzpVertexD> all = ToDouble(std::span<const TzpPoint>(&State().CurrentPosition, 1));
    const std::vector<TzpVertexD> rest = ToDouble(points);
    all.insert(all.end(), rest.begin(), rest.end());
    WritePolyRecord(META_POLYLINE, all);
    MutableState().CurrentPosition = points.back();
}

void TzpWmfDC::Polygon(std::span<const TzpPoint> points) {
    if (!Recording() || points.size() < 2) return;
    Sync();
    WritePolyRecord(META_POLYGON, ToDouble(points));
}

void TzpWmfDC::PolyPolygon(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) {
    // The counts and their total go into 16-bit fields; any out-of-range count or total makes the
    // call write nothing.
    if (!Recording() || counts.empty() || counts.size() > 0xFFFF) return;
    std::uint64_t total = 0;
    for (const std::uint32_t c : counts) total += c;
    if (total == 0 || total > points.size() || total > 0xFFFF ||
        std::any_of(counts.begin(), counts.end(), [](std::uint32_t c) { return c > kMaxRecordPoints; })) {
        return;
    }
    Sync();
    const TzpAffine m = ToUnits();
    const std::size_t start = Begin(META_POLYPOLYGON);
    FOut.U16(static_cast<std::uint16_t>(counts.size()));
    for (const std::uint32_t c : counts) FOut.U16(static_cast<std::uint16_t>(c));
    // Points after the total are ignored, and the points are not thinned.
    for (std::size_t i = 0; i < total; ++i) WritePoint(m, points[i].x, points[i].y);
    End(start);
}

void TzpWmfDC::PolyPolyline(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) {
    if (!Recording()) return;
    std::size_t at = 0;
    for (const std::uint32_t c : counts) {
        // Stops at the first count that runs past the points, after the polylines before it are
        // written; Polyline itself skips counts below 2.
        if (c > points.size() - at) return;
        Polyline(points.subspan(at, c));
        at += c;
    }
}

void TzpWmfDC::PolyBezier(std::span<const TzpPoint> points) {
    if (!Recording() || points.size() < 4) return;
    Sync();
    // The metafile format has no Bézier record, so curves are flattened into a polyline.
    WritePolyRecord(META_POLYLINE, FlattenBeziers(points));
}

void TzpWmfDC::PolyBezierTo(std::span<const TzpPoint> points) {
    if (!Recording() || points.size() < 3) return;
    Sync();
    std::vector<TzpPoint> all{State().CurrentPosition};
    all.insert(all.end(), points.begin(), points.end());
    WritePolyRecord(META_POLYLINE, FlattenBeziers(all));
    MutableState().CurrentPosition = points.back();
}

void TzpWmfDC::Rectangle(const TzpRect& rect) {
    if (!Recording()) return;
    Sync();
    // Under a rotating or skewing mapping the four corners go through the full mapping as a
    // polygon.
    if (WriteBox(META_RECTANGLE, rect, nullptr)) return;
    const std::vector<TzpVertexD> corners{{double(rect.left), double(rect.top)},
                                         {double(rect.right), double(rect.top)},
                                         {double(rect.right), double(rect.bottom)},
                                         {double(rect.left), double(rect.bottom)}};
    WritePolyRecord(META_POLYGON, corners);
}

void TzpWmfDC::RoundRect(const TzpRect& rect, TzpSize corner) {
    if (!Recording()) return;
    Sync();
    if (!WriteBox(META_ROUNDRECT, rect, &corner)) WritePolyRecord(META_POLYGON, FlattenRoundRect(rect, corner));
}

void TzpWmfDC::Ellipse(const TzpRect& rect) {
    if (!Recording()) return;
    Sync();
    if (!WriteBox(META_ELLIPSE, rect, nullptr)) WritePolyRecord(META_POLYGON, FlattenEllipse(rect));
}

void TzpWmfDC::WriteArc(std::uint16_t function, const TzpRect& box, TzpPoint start, TzpPoint end) {
    const TzpAffine m = ToUnits();
    if (m.IsAxisAligned()) {
        // A mirrored mapping turns the arc the other way: swap its ends.
        if ((m.m11 < 0) != (m.m22 < 0)) std::swap(start, end);
        const std::size_t at = Begin(function);
        // End, start, then the box; each point y first.
        for (const TzpPoint p : {end, start}) {
            double x, y;
            m.Map(p.x, p.y, x, y);
            FOut.I16(Clamp16(y));
            FOut.I16(Clamp16(x));
        }
        double x0, y0, x1, y1;
        m.Map(box.left, box.top, x0, y0);
        m.Map(box.right, box.bottom, x1, y1);
        FOut.I16(Clamp16(std::max(y0, y1)));
        FOut.I16(Clamp16(std::max(x0, x1)));
        FOut.I16(Clamp16(std::min(y0, y1)));
        FOut.I16(Clamp16(std::min(x0, x1)));
        End(at);
        return;
    }
    // A pie closes through the box's centre; a chord's polygon closes itself by joining its ends.
    std::vector<TzpVertexD> points = FlattenArc(box, start, end);
    if (function == META_PIE) {
        points.push_back({(box.left + static_cast<double>(box.right)) / 2, (box.top + static_cast<double>(box.bottom)) / 2});
    }
    WritePolyRecord(function == META_ARC ? META_POLYLINE : META_POLYGON, points);
}

void TzpWmfDC::Arc(const TzpRect& box, TzpPoint start, TzpPoint end) {
    if (!Recording()) return;
    Sync();
    WriteArc(META_ARC, box, start, end);
}

void TzpWmfDC::Chord(const TzpRect& box, TzpPoint start, TzpPoint end) {
    if (!Recording()) return;
    Sync();
    WriteArc(META_CHORD, box, start, end);
}

void TzpWmfDC::Pie(const TzpRect& box, TzpPoint start, TzpPoint end) {
    if (!Recording()) return;
    Sync();
    WriteArc(META_PIE, box, start, end);
}

void TzpWmfDC::ExtTextOut(TzpPoint reference, std::uint32_t options, const TzpRect* rect, std::u16string_view text,
                          std::span<const std::int32_t> dx) {
    // The character count is written as a signed 16-bit number.
    if (!Recording() || text.size() > 0x7FFF) return;
    Sync(true);
    const TzpLogFont& font = State().Font;
    std::vector<double> advances(dx.begin(), dx.end());
    // The caller's dx is used only when it gives one advance per UTF-16 unit; otherwise the
    // measurer supplies them.
    if (advances.size() != text.size()) advances = TextMeasurer().Advances(font, text);
    advances.resize(text.size(), 0);
    // Advances run along the baseline: measure their mapped length that way.
    const double angle = font.Escapement / 10.0 * std::numbers::pi / 180;
    const TzpAffine m = ToUnits();
    double vx, vy;
    m.MapVector(std::cos(angle), -std::sin(angle), vx, vy);
    // Example: escapement 0 under a plain scaling by 8 gives scale 8.
    const double scale = std::hypot(vx, vy);
    const std::string bytes = ToAnsi(text, font.CharSet == kSymbolCharset);
    // The option bits are kept only with a rectangle, and the rectangle is written only when they
    // are.
    const std::uint16_t kept = static_cast<std::uint16_t>(rect != nullptr ? options & (ETO_OPAQUE | ETO_CLIPPED) : 0);

    const std::size_t start = Begin(META_EXTTEXTOUT);
    double x, y;
    m.Map(reference.x, reference.y, x, y);
    FOut.I16(Clamp16(y));
    FOut.I16(Clamp16(x));
    // ToAnsi gives one byte per unit, so this is also the number of advances.
    FOut.I16(static_cast<std::int16_t>(bytes.size()));
    FOut.U16(kept);
    if (kept != 0) {
        const TzpBoundsD r = MapRectBounds(m, rect->left, rect->top, rect->right, rect->bottom);
        for (const double v : {r.left, r.top, r.right, r.bottom}) FOut.I16(Clamp16(v));
    }
    for (const char c : bytes) FOut.U8(static_cast<std::uint8_t>(c));
    // The string is padded to an even length before the advances.
    FOut.Pad(2);
    double sum = 0;
    std::int64_t placed = 0;
    for (const double a : advances) {
        sum += a * scale;
        // Each dx is the difference of rounded running sums, so rounding error never builds up.
        // Example: advances of 2.4 give sums 2.4, 4.8, 7.2, rounded 2, 5, 7, written as 2, 3, 2.
        const std::int64_t next = std::llround(sum);
        FOut.I16(Clamp16(static_cast<double>(next - placed)));
        placed = next;
    }
    End(start);
}

void TzpWmfDC::StretchDIBits(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap, std::uint32_t rop) {
    if (!Recording() || bitmap.Width <= 0 || bitmap.Height == 0) return;
    const std::size_t bitsSize = DibBitsSize(bitmap);
    if (bitmap.Bits.size() < bitsSize) return;
    Sync();
    const TzpAffine m = ToUnits();
    double x0, y0, x1, y1;
    if (m.IsAxisAligned()) {
        m.Map(dest.left, dest.top, x0, y0);
        m.Map(dest.right, dest.bottom, x1, y1);
    } else {
        const TzpBoundsD r = MapRectBounds(m, dest.left, dest.top, dest.right, dest.bottom);
        x0 = r.left;
        y0 = r.top;
        x1 = r.right;
        y1 = r.bottom;
    }
    // A positive height marks a bottom-up bitmap, whose source rows count from the bottom.
    // Example: height 100 and source bottom 80 give 20.
    const std::int32_t ySource = bitmap.Height > 0 ? bitmap.Height - source.bottom : source.top;
    const std::size_t start = Begin(META_STRETCHDIB);
    FOut.U32(rop);
    FOut.U16(DIB_RGB_COLORS);
    FOut.I16(Clamp16(source.Height()));
    FOut.I16(Clamp16(source.Width()));
    FOut.I16(Clamp16(ySource));
    FOut.I16(Clamp16(source.left));
    const std::int16_t top = Clamp16(y0), left = Clamp16(x0);
    // The extent comes from the clamped corners; a mirrored mapping gives a negative extent, which
    // flips the image.
    FOut.I16(static_cast<std::int16_t>(Clamp16(y1) - top));
    FOut.I16(static_cast<std::int16_t>(Clamp16(x1) - left));
    FOut.I16(top);
    FOut.I16(left);
    WriteBitmapInfo(FOut, bitmap);
    FOut.Append(std::span<const std::uint8_t>(bitmap.Bits).first(bitsSize));
    End(start);
}

void TzpWmfDC::FillRect(const TzpRect& rect, const TzpLogBrush& brush) {
    if (!Recording() || brush.IsNull()) return;
    // A null pen leaves the polygon without an outline, and the font is not synced.
    TzpLogPen none;
    none.Style = PS_NULL;
    Sync(none, brush, false);
    const std::vector<TzpVertexD> corners{{double(rect.left), double(rect.top)},
                                         {double(rect.right), double(rect.top)},
                                         {double(rect.right), double(rect.bottom)},
                                         {double(rect.left), double(rect.bottom)}};
    WritePolyRecord(META_POLYGON, corners);
}

// ---- Finishing ----

std::vector<std::uint8_t> TzpWmfDC::Finish() {
    // A second call returns the same bytes; the record buffer is emptied after the first.
    if (FFinished) return *FFinished;
    const std::size_t eof = Begin(META_EOF);
    End(eof);
    TzpLEWriter w;
    w.U16(1);  // in memory
    w.U16(kWmfHeaderSize / 2);
    w.U16(0x0300);
    // The header's size in words; the version is 0x0300, and the first field marks the metafile as
    // held in memory.
    w.U32(static_cast<std::uint32_t>((kWmfHeaderSize + FOut.Size()) / 2));
    // The object count is the slot table's highest use, capped at 16 bits.
    w.U16(static_cast<std::uint16_t>(std::min<std::uint32_t>(FSlots.HighWater(), 0xFFFF)));
    w.U32(FMaxRecordWords);
    w.U16(0);
    w.Append(FOut.Bytes());
    FOut = TzpLEWriter{};
    FFinished = std::move(w.Bytes());
    return *FFinished;
}

std::array<std::uint8_t, kPlaceableHeaderSize> PlaceableHeader(std::int32_t width, std::int32_t height, int dpi) {
    TzpLEWriter w;
    w.U32(kPlaceableKey);
    w.U16(0);  // handle
    w.I16(0);  // bounding box: left, top, right, bottom
    w.I16(0);
    // The frame is in hundredths of a millimetre, converted to pixels at dpi. Example: 21000 at 96
    // dpi gives 793.7, written as 794.
    w.I16(Clamp16(static_cast<double>(width) * dpi / 2540));
    w.I16(Clamp16(static_cast<double>(height) * dpi / 2540));
    w.U16(static_cast<std::uint16_t>(dpi));
    w.U32(0);  // reserved
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the first ten 16-bit words.
    for (std::size_t i = 0; i < 20; i += 2) checksum ^= static_cast<std::uint16_t>(w.Bytes()[i] | (w.Bytes()[i + 1] << 8));
    w.U16(checksum);
    std::array<std::uint8_t, kPlaceableHeaderSize> out{};
    std::copy(w.Bytes().begin(), w.Bytes().end(), out.begin());
    return out;
}

std::vector<std::uint8_t> ConvertToPlaceableWmf(const TzpEnhMetafile& metafile) {
    const TzpEmfHeader& h = metafile.Header();
    // The dpi is rounded and kept within 1 to 65535, as the header stores it in 16 bits.
    const int dpi = std::clamp(static_cast<int>(std::lround(h.DpiX())), 1, 0xFFFF);
    const std::int32_t width = h.Frame.right - h.Frame.left;
    const std::int32_t height = h.Frame.bottom - h.Frame.top;
    // Each side is at least 1 pixel, so the device context never gets an empty page.
    const TzpSize pixels{std::max(1, metafile.WidthPixels()), std::max(1, metafile.HeightPixels())};
    TzpWmfDC dc(pixels, dpi);
    PlayEnhMetafile(dc, metafile, {0, 0, pixels.cx, pixels.cy});
    const std::vector<std::uint8_t> body = dc.Finish();
    TzpLEWriter out;
    out.Append(PlaceableHeader(width, height, dpi));
    out.Append(body);
    return std::move(out.Bytes());
}

}  // namespace tolvane
