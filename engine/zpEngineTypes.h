// Small types shared by the engines and their items: units, image formats,
// what to render, text effects, frames, point lists and the image settings
// an image item copies from its engine.
#pragma once

#include <cstdint>
#include <vector>

#include "base/zpPDFTypes.h"
#include "platform/vcl/zpVclTypes.h"

namespace tolvane {

enum class TzpUnitType : std::uint8_t { muPixels, muInches, muMM, muPoints, muTwips };

enum class TzpOutputImageFormat : std::uint8_t { ifBMP, ifJPEG, ifGIF, ifPNG, ifMetafile, ifCCITT3, ifCCITT4 };

enum TzpItemsToRenderKind : std::uint8_t { irText = 1, irImage = 2, irShape = 4 };
using TzpItemsToRender = std::uint8_t;  // a set of TzpItemsToRenderKind bits
inline constexpr TzpItemsToRender kAllItemsToRender = irText | irImage | irShape;

enum class TzpBackgroundDisplayType : std::uint8_t {
    dtTile, dtTopLeft, dtTopCenter, dtTopRight, dtCenterLeft, dtCenter, dtCenterRight,
    dtBottomLeft, dtBottomCenter, dtBottomRight
};

enum class TzpReferencePoint : std::uint8_t { rpPage, rpMargin, rpBand };
enum class TzpTextRenderMode : std::uint8_t { trmFill, trmStroke, trmFillStroke };
enum class TzpTextRise : std::uint8_t { trNormal, trSuperscript, trSubscript };

struct TzpPointD {
    double X = 0;
    double Y = 0;
    bool operator==(const TzpPointD&) const = default;
};
using TzpPoints = std::vector<TzpPointD>;

struct TzpRectD {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    bool operator==(const TzpRectD&) const = default;
};

struct TzpTextEffects {
    TzpTextRenderMode TextRenderMode = TzpTextRenderMode::trmFill;
    TzpTextRise TextRise = TzpTextRise::trNormal;
    bool operator==(const TzpTextEffects&) const = default;
};

// Which sides of a box are drawn, and the padding inside it (pixels).
struct TzpFrame {
    bool DrawLeft = true;
    bool DrawRight = true;
    bool DrawTop = true;
    bool DrawBottom = true;
    TzpRectD Padding;
    bool operator==(const TzpFrame&) const = default;
};

// Image settings of an engine; image items keep a copy.
struct TzpImageSettings {
    int SourceDPI = ScreenDPI;
    TzpOutputImageFormat OutputImageFormat = TzpOutputImageFormat::ifBMP;
    TPixelFormat ImagePixelFormat = TPixelFormat::pf24bit;
    int JPEGQuality = 100;  // 1..100
    // Read by the raster output for image items.
    int RotationAngle = 0;  // degrees
    bool DrawFrame = false;
    bool Transparent = false;
    bool operator==(const TzpImageSettings&) const = default;
};

}  // namespace tolvane
