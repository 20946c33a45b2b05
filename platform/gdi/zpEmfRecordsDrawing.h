// Readers of the records that map, set state, draw, write text and clip
// (those that create objects or transfer bitmaps are in zpEmfRecords.h).
// Each takes the whole record (type and size included) and returns its
// fields as written, or nullopt when the record ends before them or its
// counts and offsets point outside it; every count is checked against the
// bytes the record holds before anything is allocated. What the values mean
// is for the caller to decide.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

// ---- Records of one field, by the field's kind: a 32-bit value (modes,
// colours, alignment, miter limit, restore level, handles), a point
// (origins, move-to, line-to, clip offset), a size (extents), a rectangle
// (clip rectangles). ----
std::optional<std::uint32_t> ReadValueRecord(std::span<const std::uint8_t> record);
std::optional<TzpPoint> ReadPointRecord(std::span<const std::uint8_t> record);
std::optional<TzpSize> ReadSizeRecord(std::span<const std::uint8_t> record);
std::optional<TzpRect> ReadRectRecord(std::span<const std::uint8_t> record);

// EMR_SCALEVIEWPORTEXTEX and EMR_SCALEWINDOWEXTEX.
struct TzpEmrScaleExtent {
    std::int32_t XNum = 0, XDenom = 0, YNum = 0, YDenom = 0;
    bool operator==(const TzpEmrScaleExtent&) const = default;
};
std::optional<TzpEmrScaleExtent> ReadScaleExtent(std::span<const std::uint8_t> record);
// The extent scaled, each side kept within 32 bits; nullopt for a denominator of 0.
std::optional<TzpSize> ScaledExtent(TzpSize extent, const TzpEmrScaleExtent& scale);

// EMR_SETWORLDTRANSFORM (read with the mode MWT_SET) and EMR_MODIFYWORLDTRANSFORM.
struct TzpEmrWorldTransform {
    TzpXForm XForm;
    std::uint32_t Mode = MWT_SET;
    bool operator==(const TzpEmrWorldTransform&) const = default;
};
std::optional<TzpEmrWorldTransform> ReadWorldTransform(std::uint32_t type, std::span<const std::uint8_t> record);

// EMR_RECTANGLE and EMR_ELLIPSE (the box), EMR_ROUNDRECT (and the corner),
// EMR_ARC, EMR_CHORD and EMR_PIE (and the start and end points).
struct TzpEmrBox {
    std::uint32_t Type = 0;
    TzpRect Box;
    TzpSize Corner;
    TzpPoint Start, End;
    bool operator==(const TzpEmrBox&) const = default;
};
std::optional<TzpEmrBox> ReadBox(std::uint32_t type, std::span<const std::uint8_t> record);

// ---- The poly family, in 32-bit and 16-bit points; the bounds are not
// read. Type is the 32-bit form's type whichever form the record has. ----

// The record type of the 32-bit form of a poly record (its own type for one
// that is not a 16-bit form), and whether the record is a 16-bit form.
std::uint32_t PolyType32(std::uint32_t type);
bool IsPoly16(std::uint32_t type);

// EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIER, EMR_POLYBEZIERTO, EMR_POLYLINETO.
struct TzpEmrPoly {
    std::uint32_t Type = 0;
    std::vector<TzpPoint> Points;  // may be empty
    bool operator==(const TzpEmrPoly&) const = default;
};
std::optional<TzpEmrPoly> ReadPoly(std::uint32_t type, std::span<const std::uint8_t> record);

// EMR_POLYPOLYGON, EMR_POLYPOLYLINE: the point counts of the figures sum to
// the number of points (nullopt otherwise).
struct TzpEmrPolyPoly {
    std::uint32_t Type = 0;
    std::vector<std::uint32_t> Counts;  // may be empty
    std::vector<TzpPoint> Points;
    bool operator==(const TzpEmrPolyPoly&) const = default;
};
std::optional<TzpEmrPolyPoly> ReadPolyPoly(std::uint32_t type, std::span<const std::uint8_t> record);

// EMR_POLYDRAW: the points and a type byte for each.
struct TzpEmrPolyDraw {
    std::vector<TzpPoint> Points;  // may be empty
    std::vector<std::uint8_t> Types;
    bool operator==(const TzpEmrPolyDraw&) const = default;
};
std::optional<TzpEmrPolyDraw> ReadPolyDraw(std::uint32_t type, std::span<const std::uint8_t> record);

// ---- Text ----

// EMR_EXTTEXTOUTW and EMR_EXTTEXTOUTA: the reference point, options and
// rectangle, the string (bytes as Windows-1252, character codes of 0 kept)
// and its spacing array: one advance per character (the x of each pair with
// ETO_PDY), none when the record has none or it does not fit. Nullopt when
// the string does not fit the record.
struct TzpEmrExtTextOut {
    TzpPoint Reference;
    std::uint32_t Options = 0;
    TzpRect Rect;
    std::u16string Text;  // may be empty
    std::vector<std::int32_t> Dx;
    bool operator==(const TzpEmrExtTextOut&) const = default;
};
std::optional<TzpEmrExtTextOut> ReadExtTextOut(std::uint32_t type, std::span<const std::uint8_t> record);

// ---- Regions ----

// EMR_EXTSELECTCLIPRGN: the mode and the region (device units); a record
// with a data size of 0 has no region.
struct TzpEmrClipRegion {
    std::uint32_t Mode = 0;
    std::optional<TzpRegion> Region;
    bool operator==(const TzpEmrClipRegion&) const = default;
};
std::optional<TzpEmrClipRegion> ReadExtSelectClipRgn(std::span<const std::uint8_t> record);

// EMR_FILLRGN (the brush handle and the region) and EMR_PAINTRGN (the
// region, painted with the selected brush).
struct TzpEmrFillRegion {
    std::optional<std::uint32_t> Brush;
    TzpRegion Region;
    bool operator==(const TzpEmrFillRegion&) const = default;
};
std::optional<TzpEmrFillRegion> ReadFillRegion(std::uint32_t type, std::span<const std::uint8_t> record);

// ---- Others ----

// EMR_GDICOMMENT: the data as far as the record holds it; Cut when the
// record ends before the size it gives.
struct TzpEmrComment {
    std::span<const std::uint8_t> Data;
    bool Cut = false;
};
std::optional<TzpEmrComment> ReadGdiComment(std::span<const std::uint8_t> record);

// EMR_CREATEPALETTE: the handle, then the palette's version and number of
// entries (the entries are not read); HasCounts is false when the record
// ends after the handle.
struct TzpEmrCreatePalette {
    std::uint32_t Handle = 0;
    bool HasCounts = false;
    std::uint16_t Version = 0, Entries = 0;
    bool operator==(const TzpEmrCreatePalette&) const = default;
};
std::optional<TzpEmrCreatePalette> ReadCreatePalette(std::span<const std::uint8_t> record);

}  // namespace tolvane
