/*
 * Maps stock handles to their kinds and to their values, and values back to stock objects.
 * StockPen and StockBrush start from the default pen or brush and change only what each stock
 * object differs in; the Find functions compare a value against each listed stock object through
 * those same functions, so the two directions agree.
 */
#include "platform/gdi/zpStockObjects.h"

namespace tolvane {

namespace {

// DC_BRUSH and DC_PEN are left out, so the reverse look-up never yields them, though
// StockObjectKind knows both.
constexpr TzpStockObject kStockBrushes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH,
                                            NULL_BRUSH};
constexpr TzpStockObject kStockPens[] = {WHITE_PEN, BLACK_PEN, NULL_PEN};

}  // namespace

// A handle with its top bit set is a stock handle.
bool IsStockHandle(std::uint32_t handle) { return (handle & 0x80000000u) != 0; }

TzpStockKind StockObjectKind(std::uint32_t handle) {
    switch (handle) {
        case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH:
        case NULL_BRUSH: case DC_BRUSH:
            return TzpStockKind::Brush;
        case WHITE_PEN: case BLACK_PEN: case NULL_PEN: case DC_PEN:
            return TzpStockKind::Pen;
        case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT:
            return TzpStockKind::Font;
        case DEFAULT_PALETTE:
            return TzpStockKind::Palette;
        default:
            return TzpStockKind::None;
    }
}

TzpLogPen StockPen(TzpStockObject object) {
    TzpLogPen pen;  // black, width 0, solid: the black pen and the DC pen
    if (object == WHITE_PEN) pen.Color = RGBColor(255, 255, 255);
    if (object == NULL_PEN) pen.Style = PS_NULL;
    return pen;
}

TzpLogBrush StockBrush(TzpStockObject object) {
    TzpLogBrush brush;  // white, solid: the white brush and the DC brush
    switch (object) {
        case LTGRAY_BRUSH: brush.Color = RGBColor(192, 192, 192); break;
        case GRAY_BRUSH: brush.Color = RGBColor(128, 128, 128); break;
        case DKGRAY_BRUSH: brush.Color = RGBColor(64, 64, 64); break;
        case BLACK_BRUSH: brush.Color = RGBColor(0, 0, 0); break;
        // Colour is zeroed so the stock null brush has one fixed value.
        case NULL_BRUSH: brush.Style = BS_NULL; brush.Color = 0; break;
        default: break;
    }
    return brush;
}

// Every stock font, whichever it is, gets the default logical font.
TzpLogFont StockFont() { return TzpLogFont{}; }

std::optional<TzpStockObject> FindStockPen(const TzpLogPen& pen) {
    if (pen.IsNull()) return NULL_PEN;  // draws nothing whatever its width and colour
    for (const TzpStockObject object : kStockPens) {
        if (StockPen(object) == pen) return object;
    }
    return std::nullopt;
}

std::optional<TzpStockObject> FindStockBrush(const TzpLogBrush& brush) {
    // Any null brush maps to NULL_BRUSH before comparing, so its colour and hatch do not matter.
    if (brush.IsNull()) return NULL_BRUSH;
    for (const TzpStockObject object : kStockBrushes) {
        if (StockBrush(object) == brush) return object;
    }
    return std::nullopt;
}

}  // namespace tolvane
