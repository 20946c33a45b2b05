// The values of the stock pens, brushes and fonts, and the reverse look-up
// recorders use to select a stock object instead of creating one.
#pragma once

#include <optional>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

enum class TzpStockKind : std::uint8_t { Pen, Brush, Font, Palette, None };

// What kind of object a stock handle names (None for an unknown handle).
TzpStockKind StockObjectKind(std::uint32_t handle);
bool IsStockHandle(std::uint32_t handle);
// The value of a stock pen or brush; the default font for the stock fonts.
TzpLogPen StockPen(TzpStockObject object);
TzpLogBrush StockBrush(TzpStockObject object);
TzpLogFont StockFont();
// The stock pen or brush equal to the value, if there is one (any null pen or
// brush is the stock null object).
std::optional<TzpStockObject> FindStockPen(const TzpLogPen& pen);
std::optional<TzpStockObject> FindStockBrush(const TzpLogBrush& brush);

}  // namespace tolvane
