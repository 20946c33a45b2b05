/*
 * TCanvas forwards each drawing call to the device context it points to, first handing over the
 * pen, brush or font that call uses. Outline-only calls hand over the pen, filled shapes the pen
 * and brush, and text the font and brush. RequireBrush sets the background colour and mode only
 * when the brush differs from the one it last set them for. This lets SetBkMode and SetBkColor
 * calls made in between last until the brush changes. Attach clears that memory, so a new device
 * context gets its background on its next brush use.
 */
#include "platform/vcl/zpCanvas.h"

namespace tolvane {

// The pointer is kept but not owned.
TCanvas::TCanvas(TzpDeviceContext& dc) : FDC(&dc) {}

void TCanvas::Attach(TzpDeviceContext& dc) {
    FDC = &dc;
    // Forgetting the realized brush makes the next RequireBrush set the background on the new
    // context.
    FBrushRealized = false;
}

void TCanvas::SetBkMode(std::uint32_t mode) { Handle().SetBkMode(mode); }

void TCanvas::SetBkColor(TColor color) { Handle().SetBkColor(ColorToRGB(color)); }

void TCanvas::RequirePen() { Handle().SetPen(FPen.ToLogPen()); }

void TCanvas::RequireBrush() {
    // The brush itself is sent on every call; only the background setup depends on the brush
    // having changed.
    Handle().SetBrush(FBrush.ToLogBrush());
    if (FBrushRealized && FBrush == FRealizedBrush) return;
    const TColorRef color = ColorToRGB(FBrush.Color());
    if (FBrush.Style() == TBrushStyle::bsSolid) {
        Handle().SetBkColor(color);
        Handle().SetBkMode(OPAQUE);
    } else {
        // Hatches need a background that differs from their colour even
        // though, transparent, it is not painted.
        Handle().SetBkColor(~color & 0x00FFFFFF);
        Handle().SetBkMode(TRANSPARENT);
    }
    FRealizedBrush = FBrush;
    FBrushRealized = true;
}

void TCanvas::RequireFont() {
    Handle().SetFont(FFont.ToLogFont());
    Handle().SetTextColor(ColorToRGB(FFont.Color()));
}

void TCanvas::LineTo(int x, int y) {
    RequirePen();
    Handle().LineTo({x, y});
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    RequirePen();
    RequireBrush();
    Handle().Rectangle({x1, y1, x2, y2});
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
    RequirePen();
    RequireBrush();
    Handle().RoundRect({x1, y1, x2, y2}, {cornerWidth, cornerHeight});
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    RequirePen();
    RequireBrush();
    Handle().Ellipse({x1, y1, x2, y2});
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    RequirePen();
    Handle().Arc({x1, y1, x2, y2}, {x3, y3}, {x4, y4});
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    RequirePen();
    RequireBrush();
    Handle().Chord({x1, y1, x2, y2}, {x3, y3}, {x4, y4});
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    RequirePen();
    RequireBrush();
    Handle().Pie({x1, y1, x2, y2}, {x3, y3}, {x4, y4});
}

void TCanvas::Polygon(std::span<const TzpPoint> points) {
    RequirePen();
    RequireBrush();
    Handle().Polygon(points);
}

void TCanvas::Polyline(std::span<const TzpPoint> points) {
    RequirePen();
    Handle().Polyline(points);
}

void TCanvas::PolyBezier(std::span<const TzpPoint> points) {
    RequirePen();
    Handle().PolyBezier(points);
}

void TCanvas::FillRect(const TzpRect& rect) {
    RequireBrush();
    Handle().FillRect(rect, FBrush.ToLogBrush());
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
    RequireFont();
    RequireBrush();
    Handle().ExtTextOut({x, y}, 0, nullptr, text, {});
    // The pen moves to the text's right end, by its width in the current font.
    Handle().MoveTo({x + Handle().GetTextExtent(text).cx, y});
}

void TCanvas::TextRect(const TzpRect& rect, int x, int y, std::u16string_view text) {
    RequireFont();
    RequireBrush();
    std::uint32_t options = ETO_CLIPPED;
    // Unless the brush is clear, the rectangle is filled before the text is drawn.
    if (FBrush.Style() != TBrushStyle::bsClear) options |= ETO_OPAQUE;
    Handle().ExtTextOut({x, y}, options, &rect, text, {});
}

TzpSize TCanvas::TextExtent(std::u16string_view text) {
    RequireFont();
    return Handle().GetTextExtent(text);
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
    // The picture's own pixel size sets the target rectangle.
    StretchDraw({x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const TzpRect& rect, const TGraphic& graphic) {
    // Pictures with no width or height draw nothing.
    if (graphic.Empty()) return;
    graphic.Draw(Handle(), rect);
}

}  // namespace tolvane
