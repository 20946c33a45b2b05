// GDI pens and brushes as Qt pens and brushes, with GDI's conventions: a pen
// thinner than one device pixel draws one pixel wide, styled cosmetic pens
// dash in pixels, styled geometric pens dash in pen widths, wide non-geometric
// pens draw solid, hatches are 8×8 pixel tiles over the background colour
// (or over nothing with a transparent background).
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

inline QColor QColorOf(TColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// A Qt pen for a logical pen under a transform of the given mean scale
// (device pixels per logical unit, > 0); its width is in logical units.
// visible is false for a null pen.
QPen MakeQPen(const TzpLogPen& pen, double scale, float miterLimit, bool& visible);

// The 8×8 tile of a hatch style: the lines in the colour, the rest in the
// background colour when opaque, else transparent.
QImage HatchTile(std::uint32_t hatch, TColorRef color, bool opaque, TColorRef background);

// A Qt brush for a logical brush (hatches as textures aligned to the device
// pixel grid only once the caller sets the brush transform). visible is false
// for a null brush.
QBrush MakeQBrush(const TzpLogBrush& brush, bool opaqueBackground, TColorRef background, bool& visible);

}  // namespace tolvane
