// The integer drawing API the output engines paint with, over a device
// context. Font, Pen and Brush are values the canvas hands to the device
// context before each operation that uses them (the device context records
// only what changed). As in the classic canvas, a brush that changed sets the
// background too: a solid brush makes it opaque in the brush colour, any
// other brush transparent; SetBkMode and SetBkColor after that stay in force
// until the brush changes again.
#pragma once

#include <span>
#include <string_view>

#include "platform/gdi/zpDeviceContext.h"
#include "platform/vcl/zpGraphic.h"
#include "platform/vcl/zpVclFont.h"
#include "platform/vcl/zpVclPenBrush.h"

namespace tolvane {

class TCanvas {
public:
    // The device context must outlive the canvas.
    explicit TCanvas(TzpDeviceContext& dc);
    virtual ~TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TzpDeviceContext& Handle() const { return *FDC; }

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& font) { FFont = font; }
    TPen& Pen() { return FPen; }
    const TPen& Pen() const { return FPen; }
    void SetPen(const TPen& pen) { FPen = pen; }
    TBrush& Brush() { return FBrush; }
    const TBrush& Brush() const { return FBrush; }
    void SetBrush(const TBrush& brush) { FBrush = brush; }

    // The background of text and hatches, straight to the device context.
    void SetBkMode(std::uint32_t mode);
    void SetBkColor(TColor color);

    TzpPoint PenPos() const { return Handle().State().CurrentPosition; }
    void SetPenPos(TzpPoint point) { Handle().MoveTo(point); }
    void MoveTo(int x, int y) { Handle().MoveTo({x, y}); }
    void LineTo(int x, int y);

    // Shapes outlined with the pen and filled with the brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TzpRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TzpRect& rect) { Ellipse(rect.left, rect.top, rect.right, rect.bottom); }
    // Box corners, then the start and end points of the arc (counter-clockwise).
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Polygon(std::span<const TzpPoint> points);
    void Polyline(std::span<const TzpPoint> points);
    // 1 + 3n points.
    void PolyBezier(std::span<const TzpPoint> points);
    // The brush alone.
    void FillRect(const TzpRect& rect);

    // Text with the font (its Orientation rotates it), its top-left corner
    // at (x, y) under the default alignment; the pen position moves to the
    // end of the text.
    void TextOut(int x, int y, std::u16string_view text);
    // Text clipped to a rectangle (its background filled first unless the brush is clear).
    void TextRect(const TzpRect& rect, int x, int y, std::u16string_view text);
    TzpSize TextExtent(std::u16string_view text);
    int TextWidth(std::u16string_view text) { return TextExtent(text).cx; }
    int TextHeight(std::u16string_view text) { return TextExtent(text).cy; }

    // Pictures: at their own size, or stretched into a rectangle.
    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(const TzpRect& rect, const TGraphic& graphic);

    // The clip, in device units; null removes it.
    void SetClipRegion(const TzpRegion* region) { Handle().SelectClipRegion(region, RGN_COPY); }
    void IntersectClipRect(const TzpRect& rect) { Handle().IntersectClipRect(rect); }

protected:
    // Moves the canvas to another device context (a bitmap that was resized).
    void Attach(TzpDeviceContext& dc);
    friend class TBitmap;

private:
    void RequirePen();
    void RequireBrush();
    void RequireFont();

    TzpDeviceContext* FDC;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    bool FBrushRealized = false;
    TBrush FRealizedBrush;
};

}  // namespace tolvane
