// Readers of the mapping, state, drawing, text and clip records (zpEmfRecordsDrawing.h).
#include "platform/gdi/zpEmfRecordsDrawing.h"

#include <algorithm>

#include "base/zpCodePage1252.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpLEBytes.h"

namespace tolvane {

namespace {

// A reader on the record, placed on the first field after type and size.
TzpLEReader Fields(std::span<const std::uint8_t> record) { return TzpLEReader(record, kEmfRecordHeaderSize); }

// Reads that run past the record's end leave the reader not Ok, so any value built from them is
// dropped here. Callers read every field first and check once at the end.
template <typename T>
std::optional<T> IfOk(const TzpLEReader& r, T value) {
    if (!r.Ok()) return std::nullopt;
    return value;
}

// The record's one field, as read reads it.
template <typename Read>
auto ReadOneField(std::span<const std::uint8_t> record, Read read) {
    TzpLEReader r = Fields(record);
    // The field is read before IfOk looks at the reader. A record of only type and size (8 bytes)
    // therefore gives nullopt.
    const auto value = read(r);
    return IfOk(r, value);
}

// count points of the record's form; the caller has checked that they fit.
std::vector<TzpPoint> ReadPoints(TzpLEReader& r, std::size_t count, bool small) {
    // The vector is sized up front. Each caller has bounded count by Remaining() divided by the
    // point size, so the allocation never exceeds what the record's bytes can back.
    std::vector<TzpPoint> points(count);
    // In a braced initialiser the two I16 calls run left to right, so x is read before y.
    for (TzpPoint& p : points) p = small ? TzpPoint{r.I16(), r.I16()} : ReadPointL(r);
    return points;
}

// Two int16 coordinates take 4 bytes and two int32 coordinates take 8.
std::size_t PointSize(bool small) { return small ? 4 : 8; }

}  // namespace

// ---- One field ----

std::optional<std::uint32_t> ReadValueRecord(std::span<const std::uint8_t> record) {
    // The member function U32 is wrapped in a lambda so that ReadOneField can call it with the
    // reader.
    return ReadOneField(record, [](TzpLEReader& r) { return r.U32(); });
}

std::optional<TzpPoint> ReadPointRecord(std::span<const std::uint8_t> record) { return ReadOneField(record, ReadPointL); }

std::optional<TzpSize> ReadSizeRecord(std::span<const std::uint8_t> record) { return ReadOneField(record, ReadSizeL); }

std::optional<TzpRect> ReadRectRecord(std::span<const std::uint8_t> record) { return ReadOneField(record, ReadRectL); }

// ---- Mapping ----

std::optional<TzpEmrScaleExtent> ReadScaleExtent(std::span<const std::uint8_t> record) {
    TzpLEReader r = Fields(record);
    TzpEmrScaleExtent s;
    s.XNum = r.I32();
    s.XDenom = r.I32();
    s.YNum = r.I32();
    s.YDenom = r.I32();
    return IfOk(r, s);
}

std::optional<TzpSize> ScaledExtent(TzpSize extent, const TzpEmrScaleExtent& scale) {
    // A zero denominator is refused here rather than divided by.
    if (scale.XDenom == 0 || scale.YDenom == 0) return std::nullopt;
    // Both factors fit in 32 bits, so their product fits in 64 and only the quotient needs
    // clamping. Example: cx 100000 × 100000 / 1 = 10^10, which clamps to INT32_MAX. The division
    // truncates toward zero, so 5 × 1 / 2 gives 2.
    const auto scaled = [](std::int64_t v, std::int64_t num, std::int64_t denom) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v * num / denom, INT32_MIN, INT32_MAX));
    };
    return TzpSize{scaled(extent.cx, scale.XNum, scale.XDenom), scaled(extent.cy, scale.YNum, scale.YDenom)};
}

std::optional<TzpEmrWorldTransform> ReadWorldTransform(std::uint32_t type, std::span<const std::uint8_t> record) {
    TzpLEReader r = Fields(record);
    TzpEmrWorldTransform t;
    t.XForm = ReadXForm(r);
    // EMR_SETWORLDTRANSFORM has no mode field, so it keeps the default MWT_SET.
    if (type == EMR_MODIFYWORLDTRANSFORM) t.Mode = r.U32();
    return IfOk(r, t);
}

// ---- Boxes ----

std::optional<TzpEmrBox> ReadBox(std::uint32_t type, std::span<const std::uint8_t> record) {
    TzpLEReader r = Fields(record);
    TzpEmrBox box;
    box.Type = type;
    box.Box = ReadRectL(r);
    // Only the fields of the record's own type are read. Corner, Start and End keep their defaults
    // for the other types.
    if (type == EMR_ROUNDRECT) box.Corner = ReadSizeL(r);
    if (type == EMR_ARC || type == EMR_CHORD || type == EMR_PIE) {
        box.Start = ReadPointL(r);
        box.End = ReadPointL(r);
    }
    return IfOk(r, box);
}

// ---- The poly family ----

std::uint32_t PolyType32(std::uint32_t type) {
    switch (type) {
        case EMR_POLYBEZIER16: return EMR_POLYBEZIER;
        case EMR_POLYGON16: return EMR_POLYGON;
        case EMR_POLYLINE16: return EMR_POLYLINE;
        case EMR_POLYBEZIERTO16: return EMR_POLYBEZIERTO;
        case EMR_POLYLINETO16: return EMR_POLYLINETO;
        case EMR_POLYPOLYLINE16: return EMR_POLYPOLYLINE;
        case EMR_POLYPOLYGON16: return EMR_POLYPOLYGON;
        case EMR_POLYDRAW16: return EMR_POLYDRAW;
        default: return type;
    }
}

bool IsPoly16(std::uint32_t type) { return PolyType32(type) != type; }

std::optional<TzpEmrPoly> ReadPoly(std::uint32_t type, std::span<const std::uint8_t> record) {
    // The type decides the point form: 4-byte points for the 16-bit records, 8-byte points
    // otherwise.
    const bool small = IsPoly16(type);
    TzpLEReader r = Fields(record);
    r.Skip(16);  // bounds
    const std::uint32_t count = r.U32();
    // Dividing the remaining bytes, instead of multiplying count, cannot overflow. Example: 40
    // bytes left with 32-bit points allows at most 5 points, so a count of 6 gives nullopt.
    if (!r.Ok() || count > r.Remaining() / PointSize(small)) return std::nullopt;
    return TzpEmrPoly{PolyType32(type), ReadPoints(r, count, small)};
}

std::optional<TzpEmrPolyPoly> ReadPolyPoly(std::uint32_t type, std::span<const std::uint8_t> record) {
    const bool small = IsPoly16(type);
    TzpLEReader r = Fields(record);
    r.Skip(16);  // bounds
    const std::uint32_t figures = r.U32();
    const std::uint32_t total = r.U32();
    // Each figure count takes 4 bytes, so figures is bounded by the record before Counts is
    // resized.
    if (!r.Ok() || figures > r.Remaining() / 4) return std::nullopt;
    TzpEmrPolyPoly poly;
    poly.Type = PolyType32(type);
    poly.Counts.resize(figures);
    std::uint64_t sum = 0;
    // The sum is kept in 64 bits so that huge counts cannot wrap around to equal total. Example:
    // 0xFFFFFFFF + 1 would wrap to 0 in 32 bits.
    for (std::uint32_t& c : poly.Counts) sum += (c = r.U32());
    // The counts must sum exactly to total, and that many points must still fit. After this check,
    // ReadPoints cannot run past the end.
    if (!r.Ok() || sum != total || total > r.Remaining() / PointSize(small)) return std::nullopt;
    poly.Points = ReadPoints(r, total, small);
    return poly;
}

std::optional<TzpEmrPolyDraw> ReadPolyDraw(std::uint32_t type, std::span<const std::uint8_t> record) {
    const bool small = IsPoly16(type);
    TzpLEReader r = Fields(record);
    r.Skip(16);  // bounds
    const std::uint32_t count = r.U32();
    // Each point is paired with one type byte. All the points come first, then all the type bytes.
    if (!r.Ok() || count > r.Remaining() / (PointSize(small) + 1)) return std::nullopt;
    TzpEmrPolyDraw draw;
    draw.Points = ReadPoints(r, count, small);
    draw.Types.resize(count);
    for (std::uint8_t& t : draw.Types) t = r.U8();
    return IfOk(r, std::move(draw));
}

// ---- Text ----

std::optional<TzpEmrExtTextOut> ReadExtTextOut(std::uint32_t type, std::span<const std::uint8_t> record) {
    const bool wide = type == EMR_EXTTEXTOUTW;
    TzpLEReader r = Fields(record);
    // This skips 28 bytes to reach the reference point.
    r.Skip(16 + 12);  // bounds, graphics mode, scales
    TzpEmrExtTextOut text;
    text.Reference = ReadPointL(r);
    const std::uint32_t chars = r.U32();
    const std::uint32_t offString = r.U32();
    text.Options = r.U32();
    text.Rect = ReadRectL(r);
    const std::uint32_t offDx = r.U32();
    if (!r.Ok()) return std::nullopt;
    // The string and spacing offsets count from the start of the record, so this reader covers the
    // whole record.
    TzpLEReader all(record);
    // chars is widened before the multiply so the byte length cannot wrap. BytesAt marks the
    // reader not Ok when the string falls outside the record.
    const std::span<const std::uint8_t> raw = all.BytesAt(offString, std::size_t{chars} * (wide ? 2 : 1));
    if (!all.Ok()) return std::nullopt;
    text.Text.reserve(chars);
    for (std::size_t i = 0; i < chars; ++i) {
        // Wide characters are assembled little-endian from two bytes. Single bytes map through
        // Windows-1252.
        text.Text.push_back(wide ? static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8)) : Cp1252ToUnicode(raw[i]));
    }
    const std::size_t step = (text.Options & ETO_PDY) ? 8 : 4;
    // The spacing array is optional. With an offset of 0, or one that does not fit (3 characters
    // with ETO_PDY need 24 bytes), Dx stays empty but the text is still returned.
    if (offDx != 0 && all.HasAt(offDx, std::size_t{chars} * step)) {
        TzpLEReader d(record, offDx);
        text.Dx.reserve(chars);
        for (std::size_t i = 0; i < chars; ++i) {
            text.Dx.push_back(d.I32());
            if (step == 8) d.I32();  // the y advance
        }
    }
    return text;
}

// ---- Regions ----

std::optional<TzpEmrClipRegion> ReadExtSelectClipRgn(std::span<const std::uint8_t> record) {
    TzpLEReader r = Fields(record);
    const std::uint32_t size = r.U32();
    TzpEmrClipRegion clip;
    clip.Mode = r.U32();
    // The region data must fit within what follows the mode.
    if (!r.Ok() || size > r.Remaining()) return std::nullopt;
    // A size of 0 leaves Region as nullopt, which is the record's no-region form.
    if (size == 0) return clip;
    clip.Region = ReadRgnData(record.subspan(r.Position(), size));
    // Region data that is present but unreadable rejects the whole record.
    if (!clip.Region) return std::nullopt;
    return clip;
}

std::optional<TzpEmrFillRegion> ReadFillRegion(std::uint32_t type, std::span<const std::uint8_t> record) {
    TzpLEReader r = Fields(record);
    r.Skip(16);  // bounds
    const std::uint32_t size = r.U32();
    TzpEmrFillRegion fill;
    // Only EMR_FILLRGN carries a brush handle. For EMR_PAINTRGN, Brush stays empty.
    if (type == EMR_FILLRGN) fill.Brush = r.U32();
    if (!r.Ok() || size > r.Remaining()) return std::nullopt;
    std::optional<TzpRegion> region = ReadRgnData(record.subspan(r.Position(), size));
    if (!region) return std::nullopt;
    fill.Region = std::move(*region);
    return fill;
}

// ---- Others ----

std::optional<TzpEmrComment> ReadGdiComment(std::span<const std::uint8_t> record) {
    TzpLEReader r = Fields(record);
    const std::uint32_t size = r.U32();
    if (!r.Ok()) return std::nullopt;
    // A short comment is clipped rather than rejected, with Cut set. Example: a size of 100 with
    // 60 bytes left gives those 60 bytes and Cut true. Data points into the record's own bytes.
    return TzpEmrComment{record.subspan(r.Position(), std::min<std::size_t>(size, r.Remaining())), size > r.Remaining()};
}

std::optional<TzpEmrCreatePalette> ReadCreatePalette(std::span<const std::uint8_t> record) {
    TzpLEReader r = Fields(record);
    TzpEmrCreatePalette palette;
    palette.Handle = r.U32();
    if (!r.Ok()) return std::nullopt;
    palette.Version = r.U16();
    palette.Entries = r.U16();
    palette.HasCounts = r.Ok();
    // If only 2 bytes follow the handle, Version was read but Entries was not. Zeroing both keeps
    // the pair all-or-nothing.
    if (!palette.HasCounts) palette.Version = palette.Entries = 0;
    return palette;
}

}  // namespace tolvane
