// Document items: the pieces of page content an engine holds between the
// moment they are described (drawing operations, or the metafile
// processor) and the moment the page is output. Coordinates are doubles in
// page pixels (origin top-left, y downwards); colours are TColor values.
// Items own the pens, brushes, fonts and arrays they hold; images belong to
// the engine's image list and are named by index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/zpEngineTypes.h"
#include "platform/gdi/zpPortableTextComment.h"
#include "platform/vcl/zpVclFont.h"
#include "platform/vcl/zpVclPenBrush.h"

namespace tolvane {

class TzpDocumentItem {
public:
    virtual ~TzpDocumentItem() = default;
};

using TzpItemList = std::vector<std::unique_ptr<TzpDocumentItem>>;

// A text run as programs other than this one can show it: Unicode text in
// a family they can find (none: the generic family), each character's
// advance in page pixels, the first one Lead along the baseline from the
// item's position.
struct TzpPortableRun {
    std::u16string Text;
    std::vector<double> Advances;
    double Lead = 0;
    std::string Family;
    TzpGenericFamily Generic = TzpGenericFamily::gfSans;
    bool Unmapped = false;  // some drawn unit stands for no Unicode (it is left out of Text)
};

// One run of text.
class TzpTextItem : public TzpDocumentItem {
public:
    double X = 0;  // top-left corner of the text
    double Y = 0;
    std::vector<std::u16string> Lines;  // one line for TextOut and metafile text
    int Angle = 0;                      // degrees, counter-clockwise
    TFont Font;
    TBrush Brush;  // the text background
    TzpTextEffects TextEffects;
    std::uint8_t Option = 0;
    bool FromMetafile = false;
    // Lines hold glyph indices of the font's face (a text-out with
    // ETO_GLYPH_INDEX), not characters.
    bool GlyphIndices = false;
    // One horizontal advance per character, page pixels (metafile text only).
    std::vector<double> Advances;
    // Set when the face that draws the text is known only to this process.
    std::optional<TzpPortableRun> Portable;

    bool Clipped() const { return FClipped; }
    const TzpRectD& ClipRect() const { return FClipRect; }
    void SetClip(const TzpRectD& rect) { FClipped = true; FClipRect = rect; }
    void ClearClip() { FClipped = false; FClipRect = {}; }

private:
    bool FClipped = false;
    TzpRectD FClipRect;
};

class TzpTextBoxItem : public TzpTextItem {
public:
    double Width = 0;
    double Height = 0;
    TzpFrame Frame;
    std::uint8_t VerticalAlignment = 0;
    std::uint8_t HorizontalAlignment = 0;
    TPen Pen;
};

class TzpImageItem : public TzpDocumentItem {
public:
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    int ImageIndex = -1;  // into the engine's image list
    TzpFrame Frame;
    TPen Pen;
    TBrush Brush;
    TzpImageSettings ImageSettings;
    TzpRectD Destination;

    // X, Y from the smaller of each coordinate pair, width and height from
    // the absolute differences.
    void SetFromRect(const TzpRectD& rect);
};

class TzpImageStream : public TzpImageItem {
public:
    std::vector<std::uint8_t> Data;  // the encoded image
    int Format = 0;
    int Size = 0;
};

enum TzpShapeKind : std::uint8_t {
    skLine = 0, skRectangle = 1, skRoundRect = 2, skEllipse = 3, skPolygon = 4, skPolyline = 5,
    skArc = 6, skChord = 7, skPie = 8, skPolyBezier = 9
};

// One geometric shape. Points by kind: line, rectangle, ellipse: two points;
// round rectangle: two corners and (corner width, corner height); arc, chord,
// pie: the box's two corners, then the start and end points; polygon,
// polyline, poly-Bézier: the vertices or Bézier points in order.
class TzpShapeItem : public TzpDocumentItem {
public:
    std::optional<TBrush> Brush;  // none: outline only
    TPen Pen;
    std::uint8_t Kind = skLine;
    TzpPoints Points;

    int Count() const { return static_cast<int>(Points.size()); }
};

// Several shapes of one record drawn as one.
class TzpPolyShapeItem : public TzpDocumentItem {
public:
    std::vector<std::unique_ptr<TzpShapeItem>> Shapes;
};

class TzpPolyPolygonItem : public TzpDocumentItem {
public:
    TBrush Brush;
    TPen Pen;
    bool EvenOdd = false;  // the fill mode was alternate
    // Element 0 is the total number of points, 1..n the points of each polygon.
    std::vector<int> Counts;
    TzpPoints Points;

    int PolygonCount() const { return Counts.empty() ? 0 : static_cast<int>(Counts.size()) - 1; }
    // Sizes Counts to polygons + 1 and Points to the total.
    void SetPolygons(const std::vector<int>& perPolygon);
};

class TzpPolyDrawItem : public TzpDocumentItem {
public:
    TBrush Brush;
    TPen Pen;
    std::vector<std::uint8_t> PointTypes;  // the drawing command of each point
    TzpPoints Points;

    int Count() const { return static_cast<int>(Points.size()); }
};

struct TzpIntRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TzpIntRect&) const = default;
};

class TzpClipItem : public TzpDocumentItem {
public:
    TBrush Brush;
    TPen Pen;
    bool Reset = false;  // clipping returns to the whole page
    int Mode = 0;        // the region mode of the record
    std::vector<TzpIntRect> Rects;  // page pixels
    // Where the page was recorded for a finer output: the whole clip (a
    // copy, whatever Mode says) in units of 1/FineScale page pixel; 0: none.
    double FineScale = 0;
    std::vector<TzpIntRect> FineRects;

    int RectCount() const { return static_cast<int>(Rects.size()); }
    void SetRectCount(int count) { Rects.resize(count < 0 ? 0 : static_cast<std::size_t>(count)); }
};

enum TzpPathKind : std::uint8_t {
    pkBeginPath = 0, pkEndPath = 1, pkCloseFigure = 2, pkAbortPath = 3, pkFillPath = 4,
    pkStrokeAndFillPath = 5, pkStrokePath = 6, pkSelectClipPath = 7
};

class TzpPathItem : public TzpDocumentItem {
public:
    std::optional<TBrush> Brush;  // only for the kinds that paint
    std::optional<TPen> Pen;
    std::uint8_t Kind = pkBeginPath;
    int Mode = 0;          // kind 7
    bool EvenOdd = false;  // kinds 4 and 5
};

class TzpEOFItem : public TzpDocumentItem {
public:
    bool Last = false;
};

// A band of items (header, footer, watermark, stamp) and the base of a page.
class TzpBandItem {
public:
    virtual ~TzpBandItem() = default;
    TzpItemList Items;
    TzpItemList TextItems;  // used only when the engine sorts text
    int Saved1 = 0;
    int Saved2 = 0;
};

}  // namespace tolvane
