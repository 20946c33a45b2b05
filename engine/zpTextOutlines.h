// Text written as the outlines of its glyphs in the files other programs
// read (EMF, WMF, SVG). A text run drawn with a font program registered
// from the document can go out as Unicode text only where the reader has a
// family that draws it like the page; where none is known, or where some of
// its glyphs stand for no Unicode at all, the reader would draw other
// letters, so the run goes out as filled glyph outlines instead. The choice
// is made per run, that is per font.
#pragma once

#include "engine/zpDocItems.h"
#include "platform/gdiplus/zpGPPath.h"

namespace tolvane {

// True for a run whose face only this process knows (it has a portable
// form) when no installed family draws it or some glyph has no Unicode.
bool WritesOutlines(const TzpTextItem& item);

// The glyphs of the item as the page draws them (its face, characters or
// glyph indices, advances, size and angle), as closed figures of lines and
// cubic Béziers in page pixels. `baseline`: from the item's top to its
// baseline, page pixels. Empty when the face has no outlines for them.
TGPGraphicsPath TextOutlines(const TzpTextItem& item, double baseline);

// The outlines flattened to within `tolerance` page pixels, as polygons
// filled in the item's text colour (non-zero winding, no pen). No polygons
// when the outlines are empty.
TzpPolyPolygonItem OutlinePolygons(const TGPGraphicsPath& outlines, const TzpTextItem& item, double tolerance);

}  // namespace tolvane
