/*
 * Turns a pen or brush into the logical form that device contexts select, converting colours
 * through ColorToRGB.
 */
#include "platform/vcl/zpVclPenBrush.h"

#include "platform/vcl/zpBitmap.h"

namespace tolvane {

TzpLogPen TPen::ToLogPen() const {
    TzpLogPen pen;
    pen.Style = static_cast<std::uint32_t>(FStyle);  // psSolid .. psInsideFrame are PS_SOLID .. PS_INSIDEFRAME
    pen.Width = FWidth;
    pen.Color = ColorToRGB(FColor);
    return pen;
}

TzpLogBrush TBrush::ToLogBrush() const {
    TzpLogBrush brush;
    brush.Color = ColorToRGB(FColor);
    // A non-empty pattern bitmap takes precedence over the style.
    if (FBitmap != nullptr && !FBitmap->Empty()) {
        brush.Style = BS_SOLID;
        brush.Color = FBitmap->AverageColor();
        return brush;
    }
    switch (FStyle) {
        case TBrushStyle::bsSolid: brush.Style = BS_SOLID; break;
        case TBrushStyle::bsClear: brush.Style = BS_NULL; break;
        default:
            brush.Style = BS_HATCHED;
            // Hatch indices count from bsHorizontal: bsHorizontal gives 0, bsVertical 1, and so on
            // up to bsDiagCross, which gives 5.
            brush.Hatch = static_cast<std::uint32_t>(FStyle) - static_cast<std::uint32_t>(TBrushStyle::bsHorizontal);
    }
    return brush;
}

}  // namespace tolvane
