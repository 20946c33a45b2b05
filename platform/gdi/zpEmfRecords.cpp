/*
 * Encodes and decodes the fixed little-endian structures inside enhanced-metafile records:
 * rectangles, points, sizes, transforms, fonts, rectangle-list regions and bitmap info with its
 * colour table. It also reads pens, brushes, fonts and bitmap transfers. Each writer emits fields
 * in the order its reader takes them. Readers pull fields through TzpLEReader and test Ok() once
 * after the reads, turning a record that ends early into nullopt. ReadDib is the shared bitmap
 * decoder: it validates the header, builds the palette, and rewrites 16-bit and masked 32-bit
 * pixels as 24-bit. Its results are therefore palette, 24-bit or standard 32-bit bitmaps.
 */
#include "platform/gdi/zpEmfRecords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "platform/gdi/zpRegion.h"

namespace tolvane {

namespace {

// Indexed by record type; empty where no record has the number.
constexpr std::string_view kEmrNames[] = {
    "", "EMR_HEADER", "EMR_POLYBEZIER", "EMR_POLYGON", "EMR_POLYLINE", "EMR_POLYBEZIERTO", "EMR_POLYLINETO",
    "EMR_POLYPOLYLINE", "EMR_POLYPOLYGON", "EMR_SETWINDOWEXTEX", "EMR_SETWINDOWORGEX", "EMR_SETVIEWPORTEXTEX",
    "EMR_SETVIEWPORTORGEX", "EMR_SETBRUSHORGEX", "EMR_EOF", "EMR_SETPIXELV", "EMR_SETMAPPERFLAGS",
    "EMR_SETMAPMODE", "EMR_SETBKMODE", "EMR_SETPOLYFILLMODE", "EMR_SETROP2", "EMR_SETSTRETCHBLTMODE",
    "EMR_SETTEXTALIGN", "EMR_SETCOLORADJUSTMENT", "EMR_SETTEXTCOLOR", "EMR_SETBKCOLOR", "EMR_OFFSETCLIPRGN",
    "EMR_MOVETOEX", "EMR_SETMETARGN", "EMR_EXCLUDECLIPRECT", "EMR_INTERSECTCLIPRECT", "EMR_SCALEVIEWPORTEXTEX",
    "EMR_SCALEWINDOWEXTEX", "EMR_SAVEDC", "EMR_RESTOREDC", "EMR_SETWORLDTRANSFORM", "EMR_MODIFYWORLDTRANSFORM",
    "EMR_SELECTOBJECT", "EMR_CREATEPEN", "EMR_CREATEBRUSHINDIRECT", "EMR_DELETEOBJECT", "EMR_ANGLEARC",
    "EMR_ELLIPSE", "EMR_RECTANGLE", "EMR_ROUNDRECT", "EMR_ARC", "EMR_CHORD", "EMR_PIE", "EMR_SELECTPALETTE",
    "EMR_CREATEPALETTE", "EMR_SETPALETTEENTRIES", "EMR_RESIZEPALETTE", "EMR_REALIZEPALETTE",
    "EMR_EXTFLOODFILL", "EMR_LINETO", "EMR_ARCTO", "EMR_POLYDRAW", "EMR_SETARCDIRECTION", "EMR_SETMITERLIMIT",
    "EMR_BEGINPATH", "EMR_ENDPATH", "EMR_CLOSEFIGURE", "EMR_FILLPATH", "EMR_STROKEANDFILLPATH",
    "EMR_STROKEPATH", "EMR_FLATTENPATH", "EMR_WIDENPATH", "EMR_SELECTCLIPPATH", "EMR_ABORTPATH", "",
    "EMR_GDICOMMENT", "EMR_FILLRGN", "EMR_FRAMERGN", "EMR_INVERTRGN", "EMR_PAINTRGN", "EMR_EXTSELECTCLIPRGN",
    "EMR_BITBLT", "EMR_STRETCHBLT", "EMR_MASKBLT", "EMR_PLGBLT", "EMR_SETDIBITSTODEVICE", "EMR_STRETCHDIBITS",
    "EMR_EXTCREATEFONTINDIRECTW", "EMR_EXTTEXTOUTA", "EMR_EXTTEXTOUTW", "EMR_POLYBEZIER16", "EMR_POLYGON16",
    "EMR_POLYLINE16", "EMR_POLYBEZIERTO16", "EMR_POLYLINETO16", "EMR_POLYPOLYLINE16", "EMR_POLYPOLYGON16",
    "EMR_POLYDRAW16", "EMR_CREATEMONOBRUSH", "EMR_CREATEDIBPATTERNBRUSHPT", "EMR_EXTCREATEPEN",
    "EMR_POLYTEXTOUTA", "EMR_POLYTEXTOUTW", "EMR_SETICMMODE", "EMR_CREATECOLORSPACE", "EMR_SETCOLORSPACE",
    "EMR_DELETECOLORSPACE", "EMR_GLSRECORD", "EMR_GLSBOUNDEDRECORD", "EMR_PIXELFORMAT", "EMR_DRAWESCAPE",
    "EMR_EXTESCAPE", "", "EMR_SMALLTEXTOUT", "EMR_FORCEUFIMAPPING", "EMR_NAMEDESCAPE",
    "EMR_COLORCORRECTPALETTE", "EMR_SETICMPROFILEA", "EMR_SETICMPROFILEW", "EMR_ALPHABLEND", "EMR_SETLAYOUT",
    "EMR_TRANSPARENTBLT", "", "EMR_GRADIENTFILL", "EMR_SETLINKEDUFIS", "EMR_SETTEXTJUSTIFICATION",
    "EMR_COLORMATCHTOTARGETW", "EMR_CREATECOLORSPACEW",
};

}  // namespace

std::string_view EmrName(std::uint32_t type) {
    // A type past the table, or at an empty slot such as 0, maps to "EMR_?".
    if (type < std::size(kEmrNames) && !kEmrNames[type].empty()) return kEmrNames[type];
    return "EMR_?";
}

void WriteRectL(TzpLEWriter& w, const TzpRect& r) {
    w.I32(r.left);
    w.I32(r.top);
    w.I32(r.right);
    w.I32(r.bottom);
}

TzpRect ReadRectL(TzpLEReader& r) {
    TzpRect out;
    out.left = r.I32();
    out.top = r.I32();
    out.right = r.I32();
    out.bottom = r.I32();
    return out;
}

void WritePointL(TzpLEWriter& w, TzpPoint p) {
    w.I32(p.x);
    w.I32(p.y);
}

TzpPoint ReadPointL(TzpLEReader& r) {
    TzpPoint p;
    p.x = r.I32();
    p.y = r.I32();
    return p;
}

void WriteSizeL(TzpLEWriter& w, TzpSize s) {
    w.I32(s.cx);
    w.I32(s.cy);
}

TzpSize ReadSizeL(TzpLEReader& r) {
    TzpSize s;
    s.cx = r.I32();
    s.cy = r.I32();
    return s;
}

void WriteXForm(TzpLEWriter& w, const TzpXForm& x) {
    // The six floats are written in the order ReadXForm reads them.
    for (const float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}) w.F32(v);
}

TzpXForm ReadXForm(TzpLEReader& r) {
    TzpXForm x;
    x.eM11 = r.F32();
    x.eM12 = r.F32();
    x.eM21 = r.F32();
    x.eM22 = r.F32();
    x.eDx = r.F32();
    x.eDy = r.F32();
    return x;
}

void WriteLogFontW(TzpLEWriter& w, const TzpLogFont& font) {
    w.I32(font.Height);
    w.I32(font.Width);
    w.I32(font.Escapement);
    w.I32(font.Orientation);
    w.I32(font.Weight);
    for (const std::uint8_t b : {font.Italic, font.Underline, font.StrikeOut, font.CharSet, font.OutPrecision,
                                 font.ClipPrecision, font.Quality, font.PitchAndFamily}) {
        w.U8(b);
    }
    // At most 31 UTF-16 units are kept and all 32 slots are written, so the stored name always
    // ends in a NUL and the structure keeps a fixed size. Longer names are cut.
    const std::size_t length = std::min<std::size_t>(font.FaceName.size(), 31);
    for (std::size_t i = 0; i < 32; ++i) w.U16(i < length ? font.FaceName[i] : 0);
}

TzpLogFont ReadLogFontW(TzpLEReader& r) {
    TzpLogFont font;
    font.Height = r.I32();
    font.Width = r.I32();
    font.Escapement = r.I32();
    font.Orientation = r.I32();
    font.Weight = r.I32();
    font.Italic = r.U8();
    font.Underline = r.U8();
    font.StrikeOut = r.U8();
    font.CharSet = r.U8();
    font.OutPrecision = r.U8();
    font.ClipPrecision = r.U8();
    font.Quality = r.U8();
    font.PitchAndFamily = r.U8();
    bool ended = false;
    // All 32 slots are read even after the terminator, so the reader ends just past the structure.
    // Characters after the first NUL are dropped; a name with no NUL keeps all 32.
    for (int i = 0; i < 32; ++i) {
        const char16_t c = r.U16();
        if (c == 0) ended = true;
        if (!ended) font.FaceName.push_back(c);
    }
    return font;
}

// Each rectangle takes 16 bytes for its four 32-bit edges, so three rectangles need the header
// size plus 48.
std::size_t RgnDataSize(const TzpRegion& region) { return kRgnDataHeaderSize + 16 * region.size(); }

void WriteRgnData(TzpLEWriter& w, const TzpRegion& region) {
    w.U32(static_cast<std::uint32_t>(kRgnDataHeaderSize));
    w.U32(RDH_RECTANGLES);
    w.U32(static_cast<std::uint32_t>(region.size()));
    w.U32(static_cast<std::uint32_t>(16 * region.size()));
    // The bounds follow the four header fields, and the rectangles follow the bounds, as
    // ReadRgnData expects.
    const TzpRect bounds = RegionBounds(region);
    WriteRectL(w, bounds);
    for (const TzpRect& r : region) WriteRectL(w, r);
}

std::optional<TzpRegion> ReadRgnData(std::span<const std::uint8_t> data) {
    TzpLEReader r(data);
    r.U32();  // header size
    r.U32();  // type: rectangles is the only one
    const std::uint32_t count = r.U32();
    r.U32();  // size of the rectangles
    ReadRectL(r);
    // The header-size and type fields are not used: rectangles are always read right after the
    // fixed header and bounds. The count is checked against the bytes left before reserving, so a
    // huge count allocates nothing. With 40 bytes left, a count of 3 exceeds 40 / 16 = 2 and is
    // refused.
    if (!r.Ok() || count > r.Remaining() / 16) return std::nullopt;
    TzpRegion region;
    region.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) region.push_back(ReadRectL(r));
    return region;
}

namespace {

// Colour-table entries written for a bitmap: only bitmaps of up to 8 bits
// have one, of at most 2^bits entries.
// A bitmap without a palette gets a grey ramp (a count of 0 would make
// readers expect the full table).
std::size_t TableEntries(const TzpDib& dib) {
    if (dib.BitCount > 8) return 0;
    const std::size_t full = std::size_t{1} << dib.BitCount;
    // An empty palette becomes a full grey ramp, 256 entries at 8 bits. A longer palette is cut:
    // 20 colours at 4 bits write 16.
    return dib.Palette.empty() ? full : std::min(dib.Palette.size(), full);
}

std::uint32_t TableEntry(const TzpDib& dib, std::size_t i) {
    // A palette entry is used only for i within the palette, so the ramp below is reached only
    // when the palette is empty.
    if (i < dib.Palette.size()) return dib.Palette[i] & 0xFFFFFF;
    const std::size_t last = (std::size_t{1} << dib.BitCount) - 1;
    // The ramp spreads 0 to 255 over the table: at 4 bits last is 15, entry 1 is 17 and entry 15
    // is 255.
    const auto grey = static_cast<std::uint32_t>(i * 255 / last);
    return grey | (grey << 8) | (grey << 16);
}

}  // namespace

// An 8-bit bitmap with an empty palette takes the header plus 256 * 4 = 1024 bytes.
std::size_t BitmapInfoSize(const TzpDib& dib) { return kBitmapInfoHeaderSize + 4 * TableEntries(dib); }

std::size_t DibBitsSize(const TzpDib& dib) {
    // The height is negated in 64 bits, so even INT32_MIN gives a defined row count; a width that
    // is not positive means no bits.
    const std::int64_t rows = dib.Height < 0 ? -static_cast<std::int64_t>(dib.Height) : dib.Height;
    return dib.Width <= 0 ? 0 : dib.Stride() * static_cast<std::size_t>(rows);
}

void WriteBitmapInfo(TzpLEWriter& w, const TzpDib& dib) {
    w.U32(static_cast<std::uint32_t>(kBitmapInfoHeaderSize));
    w.I32(dib.Width);
    w.I32(dib.Height);
    w.U16(1);  // planes
    w.U16(dib.BitCount);
    w.U32(BI_RGB);
    w.U32(static_cast<std::uint32_t>(DibBitsSize(dib)));
    w.I32(0);  // pixels per metre
    w.I32(0);
    const std::size_t entries = TableEntries(dib);
    // The colours-used field holds the exact count written, so a reader of a short table does not
    // expect the full one.
    w.U32(static_cast<std::uint32_t>(entries));
    w.U32(0);  // important colours: all
    for (std::size_t i = 0; i < entries; ++i) w.U32(TableEntry(dib, i));  // B, G, R, 0
}

namespace {

// 2^20 pixels bounds the width and both signs of the height in ReadDib, and equals the scan limit
// in ReadSetDibToDevice.
inline constexpr std::int32_t kMaxDibSide = 1 << 20;

std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint32_t value = (pixel & mask) >> shift;
    // A mask 32 bits wide would make 1u << 32 undefined, hence the separate case.
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // Scales the masked field to 0..255 with rounding. With mask 0x7C00 (shift 10, 5 bits, max
    // 31), a value of 31 gives 255 and 16 gives (16 * 255 + 15) / 31 = 132.
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) * 255 + max / 2) / max);
}

// Rewrites 16- or 32-bit pixels described by channel masks as 24-bit pixels.
TzpDib ToRgb24(const TzpDib& source, std::span<const std::uint8_t> bits, const std::uint32_t masks[3]) {
    // The result keeps the width and the height with its sign, so row order is unchanged, and it
    // gets no palette. bits must hold stride times rows of the source; ReadDib passes exactly
    // that.
    TzpDib out;
    out.Width = source.Width;
    out.Height = source.Height;
    out.BitCount = 24;
    const std::size_t rows = static_cast<std::size_t>(source.Height < 0 ? -static_cast<std::int64_t>(source.Height) : source.Height);
    const std::size_t inStride = source.Stride();
    const std::size_t outStride = out.Stride();
    out.Bits.assign(outStride * rows, 0);
    const std::size_t bytesPerPixel = source.BitCount / 8;
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(source.Width); ++x) {
            const std::uint8_t* p = bits.data() + y * inStride + x * bytesPerPixel;
            std::uint32_t pixel = 0;
            // Bytes are assembled little-endian: 0x1F then 0x7C make the pixel 0x7C1F.
            for (std::size_t i = 0; i < bytesPerPixel; ++i) pixel |= static_cast<std::uint32_t>(p[i]) << (8 * i);
            std::uint8_t* q = out.Bits.data() + y * outStride + x * 3;
            // Written blue, green, red to match 24-bit bitmap order, with masks[0] red, masks[1]
            // green and masks[2] blue.
            q[0] = Channel(pixel, masks[2]);
            q[1] = Channel(pixel, masks[1]);
            q[2] = Channel(pixel, masks[0]);
        }
    }
    return out;
}

}  // namespace

std::optional<TzpDib> ReadDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                              std::uint32_t usage) {
    TzpLEReader r(info);
    const std::uint32_t headerSize = r.U32();
    const std::int32_t width = r.I32();
    const std::int32_t height = r.I32();
    r.U16();  // planes
    const std::uint16_t bitCount = r.U16();
    const std::uint32_t compression = r.U32();
    // The colours-important field after colorsUsed is never read.
    r.Skip(12);  // image size, pixels per metre
    const std::uint32_t colorsUsed = r.U32();
    // The header must cover the base header and lie inside info. Longer headers are accepted;
    // their extra fields are skipped because the colour table starts at headerSize.
    if (!r.Ok() || headerSize < kBitmapInfoHeaderSize || headerSize > info.size()) return std::nullopt;
    // The width must be positive. The height may take either sign for either row order, but not 0,
    // and its magnitude may not exceed kMaxDibSide.
    if (width <= 0 || width > kMaxDibSide || height == 0 || height < -kMaxDibSide || height > kMaxDibSide) {
        return std::nullopt;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return std::nullopt;
    }
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 5-5-5 for 16 bits
    if (bitCount == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    std::size_t tableOffset = headerSize;
    if (compression == BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32) return std::nullopt;
        // The masks are read right after the base header. For a header of exactly base size they
        // follow it, pushing the colour table 12 bytes further; in a longer header they lie inside
        // it. Any other compression is refused.
        TzpLEReader m(info, kBitmapInfoHeaderSize);
        for (std::uint32_t& mask : masks) mask = m.U32();
        if (!m.Ok()) return std::nullopt;
        if (headerSize == kBitmapInfoHeaderSize) tableOffset += 12;
    } else if (compression != BI_RGB) {
        return std::nullopt;
    }

    TzpDib dib;
    dib.Width = width;
    dib.Height = height;
    dib.BitCount = bitCount;
    if (bitCount <= 8) {
        const std::uint32_t maxColors = 1u << bitCount;
        // A colours-used value of 0 means the full table, and a larger value is capped: 300 at 8
        // bits gives 256.
        const std::uint32_t count = colorsUsed != 0 ? std::min(colorsUsed, maxColors) : maxColors;
        const std::size_t entrySize = usage == DIB_PAL_COLORS ? 2 : 4;
        TzpLEReader t(info, tableOffset);
        for (std::uint32_t i = 0; i < count; ++i) {
            // DIB_PAL_COLORS entries are 16-bit indices into a logical palette the decoder does
            // not have. Once the table runs short, every later entry is grey too. A count of 4
            // gives 0, 85, 170 and 255.
            if (usage == DIB_PAL_COLORS || !t.Has(entrySize)) {
                // No logical palette to index, or a short table: a grey ramp.
                const auto grey = static_cast<std::uint32_t>(count > 1 ? i * 255 / (count - 1) : 0);
                dib.Palette.push_back(grey | (grey << 8) | (grey << 16));
                continue;
            }
            // The stored blue, green, red, reserved bytes read as 0x00RRGGBB once the reserved
            // byte is masked off.
            dib.Palette.push_back(t.U32() & 0xFFFFFF);
        }
    }
    // The size comes from the source's own bit count and stride. Extra bits are ignored; too few
    // refuse the bitmap.
    const std::size_t needed = DibBitsSize(dib);
    if (bits.size() < needed) return std::nullopt;
    const std::span<const std::uint8_t> used = bits.first(needed);
    // Only the default 32-bit masks keep the pixels as stored; 16-bit pixels and any other 32-bit
    // masks are converted.
    const bool standard32 = bitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    if (bitCount == 16 || (bitCount == 32 && !standard32)) return ToRgb24(dib, used, masks);
    dib.Bits.assign(used.begin(), used.end());
    return dib;
}

std::optional<TzpDibStrip> ReadSetDibToDevice(std::span<const std::uint8_t> record) {
    // After type and size come the bounds, the destination point, the source point and size, the
    // info and bits offsets and sizes, the usage, the first scan and the scan count.
    TzpLEReader r(record, 8);
    r.Skip(16);  // bounds
    const std::int32_t xDest = r.I32(), yDest = r.I32(), xSrc = r.I32(), ySrc = r.I32();
    const std::int32_t cxSrc = r.I32(), cySrc = r.I32();
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const std::uint32_t usage = r.U32(), startScan = r.U32(), scans = r.U32();
    // The scan cap equals kMaxDibSide, so the patched height below passes ReadDib's limit and fits
    // an int32.
    if (!r.Ok() || cbBmi < kBitmapInfoHeaderSize || scans == 0 || scans > 0x100000 || cxSrc <= 0 || cySrc <= 0)
        return std::nullopt;
    TzpLEReader v(record);
    // Offsets are counted from the start of the record. The info is copied so it can be patched
    // without touching the record.
    const std::span<const std::uint8_t> infoView = v.BytesAt(offBmi, cbBmi);
    if (!v.Ok()) return std::nullopt;
    // The bits hold rows startScan .. startScan + scans of the whole bitmap:
    // read them as a bitmap of that many rows.
    std::vector<std::uint8_t> info(infoView.begin(), infoView.end());
    // The height sits at byte 8, after the header size and width. It is replaced by the scan count
    // with its sign kept, so ReadDib decodes only the strip's rows in the original order.
    TzpLEReader h(info, 8);
    const std::int32_t fullHeight = h.I32();
    if (!h.Ok() || fullHeight == 0) return std::nullopt;
    const bool bottomUp = fullHeight > 0;
    TzpLEWriter patch;
    patch.I32(bottomUp ? static_cast<std::int32_t>(scans) : -static_cast<std::int32_t>(scans));
    std::copy(patch.Bytes().begin(), patch.Bytes().end(), info.begin() + 8);
    std::optional<TzpDib> strip = ReadDib(info, v.BytesAt(offBits, cbBits), usage);
    if (!strip) return std::nullopt;
    // Rows of the source rectangle that the strip holds, counted as the record counts them.
    const std::int64_t from = std::max<std::int64_t>(ySrc, startScan);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{ySrc} + cySrc, std::int64_t{startScan} + scans);
    if (from >= to) return std::nullopt;
    // Bottom-up example: startScan 20, scans 30, ySrc 10, cySrc 30 give from 20 and to 40. The
    // strip's top is 30 - 20 = 10, the destination top is yDest + 0, and 20 rows are copied.
    const std::int64_t stripTop = bottomUp ? std::int64_t{scans} - (to - startScan) : from - startScan;
    const std::int64_t destTop = bottomUp ? yDest + (std::int64_t{ySrc} + cySrc - to) : yDest + (from - ySrc);
    const std::int64_t rows = to - from;
    const auto clamp32 = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    return TzpDibStrip{std::move(*strip),
                       {xDest, clamp32(destTop), clamp32(std::int64_t{xDest} + cxSrc), clamp32(destTop + rows)},
                       {xSrc, clamp32(stripTop), clamp32(std::int64_t{xSrc} + cxSrc), clamp32(stripTop + rows)}};
}

namespace {

// The first N 32-bit fields after a record's type and size; nullopt when
// the record ends before them.
template <std::size_t N>
std::optional<std::array<std::uint32_t, N>> ReadFields(std::span<const std::uint8_t> record) {
    // All N fields are read before Ok() is tested once.
    TzpLEReader r(record, kEmfRecordHeaderSize);
    std::array<std::uint32_t, N> fields{};
    for (std::uint32_t& field : fields) field = r.U32();
    if (!r.Ok()) return std::nullopt;
    return fields;
}

}  // namespace

std::optional<TzpEmrCreatePen> ReadCreatePen(std::span<const std::uint8_t> record) {
    const auto f = ReadFields<5>(record);  // handle, style, width's x and (unused) y, colour
    if (!f) return std::nullopt;
    // The y of the width (field 3) is skipped, and the width's x is taken as signed.
    return TzpEmrCreatePen{(*f)[0], (*f)[1], static_cast<std::int32_t>((*f)[2]), (*f)[4]};
}

std::optional<TzpEmrExtCreatePen> ReadExtCreatePen(std::span<const std::uint8_t> record) {
    TzpLEReader r(record, kEmfRecordHeaderSize);
    TzpEmrExtCreatePen pen;
    pen.Handle = r.U32();
    r.Skip(16);  // brush bitmap offsets and sizes
    pen.Style = r.U32();
    pen.Width = r.I32();
    pen.BrushStyle = r.U32();
    pen.Color = r.U32();
    if (!r.Ok()) return std::nullopt;
    // The hatch and style count are optional: a record ending after the colour still yields a pen,
    // without style entries.
    pen.Hatch = r.U32();
    const std::uint32_t count = r.U32();
    if (!r.Ok()) return pen;
    std::vector<std::uint32_t> entries;
    // At most kMaxStyleEntries entries are read whatever the count says. If any runs past the end,
    // all are dropped, never leaving a partial list.
    for (std::uint32_t i = 0; i < std::min(count, kMaxStyleEntries); ++i) entries.push_back(r.U32());
    if (!r.Ok()) entries.clear();
    pen.StyleEntries = std::move(entries);
    return pen;
}

std::optional<TzpEmrCreateBrush> ReadCreateBrushIndirect(std::span<const std::uint8_t> record) {
    const auto f = ReadFields<4>(record);  // handle, style, colour, hatch
    if (!f) return std::nullopt;
    return TzpEmrCreateBrush{(*f)[0], (*f)[1], (*f)[2], (*f)[3]};
}

std::optional<TzpEmrPatternBrush> ReadCreatePatternBrush(std::span<const std::uint8_t> record) {
    const auto f = ReadFields<6>(record);  // handle, usage, info offset and size, bits offset and size
    if (!f) return std::nullopt;
    return TzpEmrPatternBrush{(*f)[0], (*f)[1], (*f)[2], (*f)[3], (*f)[4], (*f)[5]};
}

std::optional<TzpDib> ReadPatternBrushDib(std::span<const std::uint8_t> record, const TzpEmrPatternBrush& brush) {
    TzpLEReader v(record);
    // Offsets are counted from the start of the record, type and size included.
    return ReadDib(v.BytesAt(brush.InfoOffset, brush.InfoSize), v.BytesAt(brush.BitsOffset, brush.BitsSize), brush.Usage);
}

std::optional<TzpEmrCreateFont> ReadExtCreateFontIndirectW(std::span<const std::uint8_t> record) {
    TzpLEReader r(record, kEmfRecordHeaderSize);
    TzpEmrCreateFont font;
    font.Handle = r.U32();
    font.Font = ReadLogFontW(r);
    if (!r.Ok()) return std::nullopt;
    return font;
}

namespace {

TzpRect TransferDest(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
    // Right and bottom are summed in 64 bits before ClampToInt32, so a large origin plus extent
    // cannot overflow int32.
    return {x, y, ClampToInt32(std::int64_t{x} + cx), ClampToInt32(std::int64_t{y} + cy)};
}

}  // namespace

std::optional<TzpEmrBitmapTransfer> ReadBitBlt(std::uint32_t type, std::span<const std::uint8_t> record) {
    TzpLEReader r(record, kEmfRecordHeaderSize);
    r.Skip(16);  // bounds
    // These four fields are the destination point and size; the source point follows after the
    // raster operation.
    const std::int32_t x = r.I32(), y = r.I32(), cx = r.I32(), cy = r.I32();
    TzpEmrBitmapTransfer t;
    t.Dest = TransferDest(x, y, cx, cy);
    t.Rop = r.U32();
    t.XSrc = r.I32();
    t.YSrc = r.I32();
    // For EMR_ALPHABLEND the field read as Rop carries the blend function, which the player
    // decodes through AlphaBlendHasPixelAlpha and AlphaBlendConstant.
    r.Skip(24 + 4);  // source transform, background colour
    t.Usage = r.U32();
    t.InfoOffset = r.U32();
    t.InfoSize = r.U32();
    t.BitsOffset = r.U32();
    t.BitsSize = r.U32();
    // EMR_BITBLT has no separate source size, so the source takes the destination's size.
    // EMR_STRETCHBLT and EMR_ALPHABLEND append one after the bits size.
    t.CxSrc = cx;
    t.CySrc = cy;
    if (type == EMR_STRETCHBLT || type == EMR_ALPHABLEND) {
        t.CxSrc = r.I32();
        t.CySrc = r.I32();
    }
    if (!r.Ok()) return std::nullopt;
    return t;
}

std::optional<TzpEmrBitmapTransfer> ReadStretchDIBits(std::span<const std::uint8_t> record) {
    TzpLEReader r(record, kEmfRecordHeaderSize);
    r.Skip(16);  // bounds
    // This record orders its fields differently: destination point, source rectangle, offsets,
    // usage, raster operation, and the destination size last.
    const std::int32_t x = r.I32(), y = r.I32();
    TzpEmrBitmapTransfer t;
    t.XSrc = r.I32();
    t.YSrc = r.I32();
    t.CxSrc = r.I32();
    t.CySrc = r.I32();
    t.InfoOffset = r.U32();
    t.InfoSize = r.U32();
    t.BitsOffset = r.U32();
    t.BitsSize = r.U32();
    t.Usage = r.U32();
    t.Rop = r.U32();
    const std::int32_t cx = r.I32(), cy = r.I32();
    if (!r.Ok()) return std::nullopt;
    // Dest is built only after every read has succeeded.
    t.Dest = TransferDest(x, y, cx, cy);
    return t;
}

std::optional<TzpDib> ReadTransferDib(std::span<const std::uint8_t> record, const TzpEmrBitmapTransfer& transfer) {
    TzpLEReader v(record);
    // The offsets count from the start of the record, as for pattern brushes.
    return ReadDib(v.BytesAt(transfer.InfoOffset, transfer.InfoSize), v.BytesAt(transfer.BitsOffset, transfer.BitsSize),
                   transfer.Usage);
}

}  // namespace tolvane
