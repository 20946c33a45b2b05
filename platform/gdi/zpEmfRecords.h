// The enhanced-metafile (EMF) binary format: record types, constants, fixed
// record sizes, and the serialisation of the structures records carry
// (rectangles, transforms, logical pens, brushes and fonts, region data,
// device-independent bitmaps). Everything is little-endian and written field
// by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdi/zpLEBytes.h"

namespace tolvane {

enum TzpEmrType : std::uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
    EMR_SETCOLORADJUSTMENT = 23, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27, EMR_SETMETARGN = 28, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
    EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_SETPALETTEENTRIES = 50, EMR_RESIZEPALETTE = 51,
    EMR_REALIZEPALETTE = 52, EMR_EXTFLOODFILL = 53, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65, EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_MASKBLT = 78, EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95, EMR_POLYTEXTOUTA = 96, EMR_POLYTEXTOUTW = 97, EMR_SETICMMODE = 98,
    EMR_CREATECOLORSPACE = 99, EMR_SETCOLORSPACE = 100, EMR_DELETECOLORSPACE = 101, EMR_GLSRECORD = 102,
    EMR_GLSBOUNDEDRECORD = 103, EMR_PIXELFORMAT = 104, EMR_DRAWESCAPE = 105, EMR_EXTESCAPE = 106,
    EMR_SMALLTEXTOUT = 108, EMR_FORCEUFIMAPPING = 109, EMR_NAMEDESCAPE = 110, EMR_COLORCORRECTPALETTE = 111,
    EMR_SETICMPROFILEA = 112, EMR_SETICMPROFILEW = 113, EMR_ALPHABLEND = 114, EMR_SETLAYOUT = 115,
    EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118, EMR_SETLINKEDUFIS = 119, EMR_SETTEXTJUSTIFICATION = 120,
    EMR_COLORMATCHTOTARGETW = 121, EMR_CREATECOLORSPACEW = 122
};

// The record's name ("EMR_POLYGON16"), or "EMR_?" for an unknown type.
std::string_view EmrName(std::uint32_t type);

// Header constants.
inline constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t kEmfVersion = 0x00010000;
inline constexpr std::size_t kEmfHeaderBaseSize = 88;     // up to and including the millimetres
inline constexpr std::size_t kEmfHeaderExt1Size = 100;    // + pixel format fields and the OpenGL flag
inline constexpr std::size_t kEmfHeaderExt2Size = 108;    // + device size in micrometres
inline constexpr std::size_t kEmfRecordHeaderSize = 8;    // type and size

// Field values.
enum : std::uint32_t { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum : std::uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
enum : std::uint32_t { RDH_RECTANGLES = 1 };
enum : std::uint32_t { ETO_NO_RECT = 0x100, ETO_PDY = 0x2000 };

// Sizes of the fixed records and of the fixed parts of variable ones.
inline constexpr std::size_t kEmrEofSize = 20;
inline constexpr std::size_t kEmrCreatePenSize = 28;
inline constexpr std::size_t kEmrCreateBrushSize = 24;
inline constexpr std::size_t kEmrExtCreatePenFixed = 52;      // up to the style entries
inline constexpr std::size_t kLogFontWSize = 92;
inline constexpr std::size_t kLogFontPanoseSize = 320;
inline constexpr std::size_t kEmrExtCreateFontSize = 12 + kLogFontPanoseSize;
inline constexpr std::size_t kEmrExtTextOutFixed = 76;        // up to the string
inline constexpr std::size_t kEmrPolyFixed = 28;              // bounds and count
inline constexpr std::size_t kEmrPolyPolyFixed = 32;          // bounds, figure and point counts
inline constexpr std::size_t kEmrStretchDIBitsFixed = 80;
inline constexpr std::size_t kEmrBitBltFixed = 100;
inline constexpr std::size_t kEmrStretchBltFixed = 108;
inline constexpr std::size_t kEmrAlphaBlendFixed = 108;  // as STRETCHBLT, the blend function for the raster operation
// The blend function of an alpha blend: source-over, the constant alpha, per-pixel alpha.
inline constexpr std::uint8_t kAcSrcAlpha = 0x01;
inline constexpr std::size_t kEmrSetDIBitsToDeviceFixed = 76;
inline constexpr std::size_t kEmrExtSelectClipRgnFixed = 16;
inline constexpr std::size_t kRgnDataHeaderSize = 32;
inline constexpr std::size_t kBitmapInfoHeaderSize = 40;

// ---- Structures. Each Write appends, each Read consumes from the reader's
// position (check the reader's Ok() afterwards). ----
void WriteRectL(TzpLEWriter& w, const TzpRect& r);
TzpRect ReadRectL(TzpLEReader& r);
void WritePointL(TzpLEWriter& w, TzpPoint p);
TzpPoint ReadPointL(TzpLEReader& r);
void WriteSizeL(TzpLEWriter& w, TzpSize s);
TzpSize ReadSizeL(TzpLEReader& r);
void WriteXForm(TzpLEWriter& w, const TzpXForm& x);
TzpXForm ReadXForm(TzpLEReader& r);

// The 92-byte LOGFONTW (face name of at most 31 units, zero-terminated).
void WriteLogFontW(TzpLEWriter& w, const TzpLogFont& font);
TzpLogFont ReadLogFontW(TzpLEReader& r);

// The region data of a clip or fill record: header and rectangles. Read
// takes the data size from the record; a region with more than
// kMaxRegionRects rectangles is read as its bounding box.
void WriteRgnData(TzpLEWriter& w, const TzpRegion& region);
std::size_t RgnDataSize(const TzpRegion& region);
std::optional<TzpRegion> ReadRgnData(std::span<const std::uint8_t> data);

// The BITMAPINFOHEADER and palette of a bitmap, its size, and the size of its bits.
void WriteBitmapInfo(TzpLEWriter& w, const TzpDib& dib);
std::size_t BitmapInfoSize(const TzpDib& dib);
// The bits, rows padded to 4 bytes, as many rows as the bitmap has.
std::size_t DibBitsSize(const TzpDib& dib);
// A bitmap from its info (header and colour table) and bits as records hold
// them: 1, 4, 8, 24 and 32 bits (uncompressed or with the usual bit fields),
// and 16 bits (converted to 24). Anything else, sizes that do not fit their
// views, or a width or height of 0 gives nullopt.
std::optional<TzpDib> ReadDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                              std::uint32_t usage);

// What an EMR_SETDIBITSTODEVICE record paints: its strip of rows read as a
// bitmap, the logical rectangle the visible rows land in, and those rows'
// rectangle in the strip. Nullopt for an unsound record or no visible rows.
struct TzpDibStrip {
    TzpDib Strip;
    TzpRect Dest;
    TzpRect Source;
};
std::optional<TzpDibStrip> ReadSetDibToDevice(std::span<const std::uint8_t> record);

// ---- Object-creating records. Each reader takes the whole record (type and
// size included) and returns its fields as written, colours and styles
// unmasked; nullopt when the record ends before them. What the values mean
// is for the caller to decide. ----

// The most style entries (dash lengths) kept of an extended pen.
inline constexpr std::uint32_t kMaxStyleEntries = 16;

// EMR_CREATEPEN: a LOGPEN (the width's unused y is dropped).
struct TzpEmrCreatePen {
    std::uint32_t Handle = 0, Style = 0;
    std::int32_t Width = 0;
    std::uint32_t Color = 0;
    bool operator==(const TzpEmrCreatePen&) const = default;
};
std::optional<TzpEmrCreatePen> ReadCreatePen(std::span<const std::uint8_t> record);

// EMR_EXTCREATEPEN: an EXTLOGPEN (the brush bitmap's offsets and sizes are
// skipped). Nullopt when the record ends before the colour.
struct TzpEmrExtCreatePen {
    std::uint32_t Handle = 0, Style = 0;
    std::int32_t Width = 0;
    std::uint32_t BrushStyle = 0, Color = 0;
    std::uint32_t Hatch = 0;  // 0 when the record ends before it
    // The style entries: the first kMaxStyleEntries of them, none when the
    // record ends before its count does. Nullopt when the record ends before
    // the count itself.
    std::optional<std::vector<std::uint32_t>> StyleEntries;
    bool operator==(const TzpEmrExtCreatePen&) const = default;
};
std::optional<TzpEmrExtCreatePen> ReadExtCreatePen(std::span<const std::uint8_t> record);

// EMR_CREATEBRUSHINDIRECT: a LOGBRUSH.
struct TzpEmrCreateBrush {
    std::uint32_t Handle = 0, Style = 0, Color = 0, Hatch = 0;
    bool operator==(const TzpEmrCreateBrush&) const = default;
};
std::optional<TzpEmrCreateBrush> ReadCreateBrushIndirect(std::span<const std::uint8_t> record);

// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT, which share a layout:
// the colour usage and where in the record the bitmap's info and bits lie
// (not checked against the record).
struct TzpEmrPatternBrush {
    std::uint32_t Handle = 0, Usage = 0;
    std::uint32_t InfoOffset = 0, InfoSize = 0;  // the BITMAPINFO
    std::uint32_t BitsOffset = 0, BitsSize = 0;
    bool operator==(const TzpEmrPatternBrush&) const = default;
};
std::optional<TzpEmrPatternBrush> ReadCreatePatternBrush(std::span<const std::uint8_t> record);
// The bitmap of a pattern brush, read from the record where its fields say
// (ReadDib's nullopt for one outside the record or unsound).
std::optional<TzpDib> ReadPatternBrushDib(std::span<const std::uint8_t> record, const TzpEmrPatternBrush& brush);

// EMR_EXTCREATEFONTINDIRECTW: the handle and the LOGFONTW that starts the
// record's font (what follows it is not read).
struct TzpEmrCreateFont {
    std::uint32_t Handle = 0;
    TzpLogFont Font;
    bool operator==(const TzpEmrCreateFont&) const = default;
};
std::optional<TzpEmrCreateFont> ReadExtCreateFontIndirectW(std::span<const std::uint8_t> record);

// A 64-bit sum brought back into 32 bits (coordinates of hostile records).
inline std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// EMR_BITBLT, EMR_STRETCHBLT (and the fields EMR_MASKBLT starts with) and
// EMR_STRETCHDIBITS: where the bitmap goes (its right and bottom kept
// within 32 bits), the part of the bitmap taken as written (STRETCHDIBITS
// counts its rows from the bottom of a bottom-up bitmap, the others from
// the top), the raster operation and where the bitmap lies in the record.
// InfoSize 0: a transfer without a source.
struct TzpEmrBitmapTransfer {
    TzpRect Dest;
    std::int32_t XSrc = 0, YSrc = 0, CxSrc = 0, CySrc = 0;
    std::uint32_t Rop = 0, Usage = 0;
    std::uint32_t InfoOffset = 0, InfoSize = 0, BitsOffset = 0, BitsSize = 0;
    bool operator==(const TzpEmrBitmapTransfer&) const = default;
};
// EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT and EMR_ALPHABLEND (whose Rop holds
// its blend function: operation, flags, constant alpha, alpha format from
// the lowest byte up).
std::optional<TzpEmrBitmapTransfer> ReadBitBlt(std::uint32_t type, std::span<const std::uint8_t> record);
// The constant alpha of an alpha blend's function, and whether its pixels carry alpha.
inline std::uint8_t AlphaBlendConstant(std::uint32_t function) { return static_cast<std::uint8_t>(function >> 16); }
inline bool AlphaBlendHasPixelAlpha(std::uint32_t function) { return ((function >> 24) & kAcSrcAlpha) != 0; }
std::optional<TzpEmrBitmapTransfer> ReadStretchDIBits(std::span<const std::uint8_t> record);
// The transfer's bitmap (ReadDib's nullopt for one outside the record or unsound).
std::optional<TzpDib> ReadTransferDib(std::span<const std::uint8_t> record, const TzpEmrBitmapTransfer& transfer);

}  // namespace tolvane
