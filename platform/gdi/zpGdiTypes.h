// Value types of the device-context layer: colours, points, rectangles,
// transforms and the logical pen, brush and font. Field layouts follow the
// published enhanced-metafile format so that records can be written from
// them directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// A platform colour value: red in the low byte, then green, then blue.
using TColorRef = std::uint32_t;

constexpr TColorRef RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<TColorRef>(r) | (static_cast<TColorRef>(g) << 8) | (static_cast<TColorRef>(b) << 16);
}
constexpr std::uint8_t RedOf(TColorRef c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(TColorRef c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(TColorRef c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

struct TzpPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TzpPoint&) const = default;
};

struct TzpRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const TzpRect&) const = default;
};

struct TzpSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    bool operator==(const TzpSize&) const = default;
};

// A 2-D affine transform: (x, y) maps to (x·eM11 + y·eM21 + eDx, x·eM12 + y·eM22 + eDy).
struct TzpXForm {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
    bool operator==(const TzpXForm&) const = default;
};
// a then b (a point is mapped by a first).
TzpXForm Multiply(const TzpXForm& a, const TzpXForm& b);

// Pen styles (low bits), end caps, joins and the geometric flag.
enum : std::uint32_t {
    PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7, PS_STYLE_MASK = 0x0F,
    PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
    PS_COSMETIC = 0x00000, PS_GEOMETRIC = 0x10000,
};

// Brush styles and hatches.
enum : std::uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERNPT = 6 };
enum : std::uint32_t {
    HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5
};

// Background modes, fill modes, mapping modes, region modes, world-transform modes.
enum : std::uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum : std::uint32_t { ALTERNATE = 1, WINDING = 2 };
// Stretch modes: colour on colour deletes scans, half-tone averages them.
enum : std::uint32_t { COLORONCOLOR = 3, HALFTONE = 4 };
enum : std::uint32_t {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
    MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8
};
enum : std::uint32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : std::uint32_t { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };

// Text alignment flags.
enum : std::uint32_t {
    TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
    TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24
};
// Text-out options.
enum : std::uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10 };

// Raster operations of image transfers.
enum : std::uint32_t {
    SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGEPAINT = 0x00BB0226,
    BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, PATCOPY = 0x00F00021, DSTINVERT = 0x00550009
};

// Stock objects, as selected by handles with the high bit set.
enum TzpStockObject : std::uint32_t {
    WHITE_BRUSH = 0x80000000, LTGRAY_BRUSH = 0x80000001, GRAY_BRUSH = 0x80000002, DKGRAY_BRUSH = 0x80000003,
    BLACK_BRUSH = 0x80000004, NULL_BRUSH = 0x80000005, WHITE_PEN = 0x80000006, BLACK_PEN = 0x80000007,
    NULL_PEN = 0x80000008, OEM_FIXED_FONT = 0x8000000A, ANSI_FIXED_FONT = 0x8000000B,
    ANSI_VAR_FONT = 0x8000000C, SYSTEM_FONT = 0x8000000D, DEVICE_DEFAULT_FONT = 0x8000000E,
    DEFAULT_PALETTE = 0x8000000F, SYSTEM_FIXED_FONT = 0x80000010, DEFAULT_GUI_FONT = 0x80000011,
    DC_BRUSH = 0x80000012, DC_PEN = 0x80000013
};

// A logical pen. Width is in logical units (0: one device pixel). A
// geometric pen may carry a dash pattern in logical units.
struct TzpLogPen {
    std::uint32_t Style = PS_SOLID;
    std::int32_t Width = 0;
    TColorRef Color = 0;
    std::vector<std::uint32_t> Dashes;  // PS_USERSTYLE lengths
    bool operator==(const TzpLogPen&) const = default;
    bool IsNull() const { return (Style & PS_STYLE_MASK) == PS_NULL; }
};

struct TzpLogBrush {
    std::uint32_t Style = BS_SOLID;
    TColorRef Color = RGBColor(255, 255, 255);
    std::uint32_t Hatch = 0;
    bool operator==(const TzpLogBrush&) const = default;
    bool IsNull() const { return Style == BS_NULL; }
};

// A logical font. Height < 0 is the character height (em size) in logical
// units, > 0 the cell height; escapement in tenths of a degree.
struct TzpLogFont {
    std::int32_t Height = -16;
    std::int32_t Width = 0;
    std::int32_t Escapement = 0;
    std::int32_t Orientation = 0;
    std::int32_t Weight = 400;
    std::uint8_t Italic = 0;
    std::uint8_t Underline = 0;
    std::uint8_t StrikeOut = 0;
    std::uint8_t CharSet = 1;  // default character set
    std::uint8_t OutPrecision = 0;
    std::uint8_t ClipPrecision = 0;
    std::uint8_t Quality = 0;
    std::uint8_t PitchAndFamily = 0;
    std::u16string FaceName;  // at most 31 characters are recorded
    bool operator==(const TzpLogFont&) const = default;
};

// A device-independent bitmap: 1, 4, 8, 24 or 32 bits per pixel, rows
// bottom-up when Height > 0 (as stored in files and records), each row
// padded to 4 bytes, with a palette for 1, 4 and 8 bits.
struct TzpDib {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint16_t BitCount = 24;
    std::vector<std::uint32_t> Palette;  // 0x00RRGGBB entries (the file order B, G, R, 0)
    std::vector<std::uint8_t> Bits;
    std::size_t Stride() const { return ((static_cast<std::size_t>(Width) * BitCount + 31) / 32) * 4; }
};

// Metrics of the selected font, in logical units.
struct TzpTextMetrics {
    std::int32_t Height = 0;
    std::int32_t Ascent = 0;
    std::int32_t Descent = 0;
    std::int32_t InternalLeading = 0;
    std::int32_t ExternalLeading = 0;
    std::int32_t AveCharWidth = 0;
    std::int32_t MaxCharWidth = 0;
    std::int32_t Weight = 400;
    std::uint8_t Italic = 0;
    std::uint8_t Underlined = 0;
    std::uint8_t StruckOut = 0;
    std::uint8_t PitchAndFamily = 0;
    std::uint8_t CharSet = 0;
};

// A rectangle list in device units: the current clip.
using TzpRegion = std::vector<TzpRect>;

}  // namespace tolvane
