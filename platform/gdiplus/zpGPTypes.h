// Value types of the drawing surface: the status codes every wrapper keeps,
// ARGB colours, points and rectangles of singles, and the enumerations the
// surface's callers pass (numbered as the callers expect them).
#pragma once

#include <cstdint>

namespace tolvane {

// Result of every surface operation. 0 is success; a wrapper keeps the last
// non-zero result it saw.
enum TGPStatus : std::int32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// A colour: alpha in bits 24..31, red 16..23, green 8..15, blue 0..7.
using TARGB = std::uint32_t;

constexpr TARGB MakeColor(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr TARGB MakeColor(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return MakeColor(255, r, g, b); }
// The colour shifted so that the part asked for is in the low byte.
constexpr std::uint32_t GetAlpha(TARGB color) { return color >> 24; }
constexpr std::uint32_t GetRed(TARGB color) { return color >> 16; }
constexpr std::uint32_t GetGreen(TARGB color) { return color >> 8; }
constexpr std::uint32_t GetBlue(TARGB color) { return color; }

struct TGPPointF {
    float X = 0;
    float Y = 0;
};

struct TGPRectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
};

struct TGPRect {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

enum TGPSmoothingMode : std::int32_t {
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

enum TGPUnit : std::int32_t {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

enum TGPPixelOffsetMode : std::int32_t {
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

enum TGPTextRenderingHint : std::int32_t {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum TGPFillMode : std::int32_t { FillModeAlternate = 0, FillModeWinding = 1 };

enum TGPCombineMode : std::int32_t {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};

enum TGPLineJoin : std::int32_t { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };

enum TGPLineCap : std::int32_t {
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
};

enum TGPDashCap : std::int32_t { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };

enum TGPDashStyle : std::int32_t {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

enum TGPMatrixOrder : std::int32_t { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

enum TGPPenType : std::int32_t {
    PenTypeSolidColor = 0,
    PenTypeHatchFill = 1,
    PenTypeTextureFill = 2,
    PenTypePathGradient = 3,
    PenTypeLinearGradient = 4,
};

enum TGPFontStyle : std::int32_t {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum TGPStringAlignment : std::int32_t { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum TGPStringFormatFlags : std::int32_t {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

enum TGPColorAdjustType : std::int32_t { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };
enum TGPColorMatrixFlags : std::int32_t { ColorMatrixFlagsDefault = 0 };

// A 5×5 colour matrix applied to the row vector (r, g, b, a, 1) of a pixel,
// components from 0 to 1.
struct TGPColorMatrix {
    float m[5][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
};

// The root of the wrapper classes: the last failure status. A status is
// stored only when it is not Ok, and nothing resets it.
class TGdiplusBase {
public:
    TGPStatus GetLastStatus() const { return FLastStatus; }

protected:
    TGdiplusBase() = default;
    // A copy is a new wrapper: it starts without a failure of its own.
    TGdiplusBase(const TGdiplusBase&) {}
    TGdiplusBase& operator=(const TGdiplusBase&) { return *this; }
    ~TGdiplusBase() = default;

    // Const: queries record their failures too.
    TGPStatus SetStatus(TGPStatus status) const {
        if (status != Ok) FLastStatus = status;
        return status;
    }

private:
    mutable TGPStatus FLastStatus = Ok;
};

}  // namespace tolvane
