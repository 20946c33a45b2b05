// The pen and brush of the canvas classes.
#pragma once

#include <memory>

#include "platform/gdi/zpGdiTypes.h"
#include "platform/vcl/zpVclTypes.h"

namespace tolvane {

class TBitmap;

class TPen {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; }
    // Logical units; 0 and 1 draw one pixel wide.
    int Width() const { return FWidth; }
    void SetWidth(int width) { FWidth = width < 0 ? 0 : width; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle style) { FStyle = style; }

    TzpLogPen ToLogPen() const;
    bool operator==(const TPen&) const = default;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
};

class TBrush {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style) { FStyle = style; }
    // A pattern bitmap, shared with whoever set it; it overrides the style
    // while set. Device contexts take brushes without patterns, so a pattern
    // brush paints the pattern's average colour.
    const std::shared_ptr<const TBitmap>& Bitmap() const { return FBitmap; }
    void SetBitmap(std::shared_ptr<const TBitmap> bitmap) { FBitmap = std::move(bitmap); }

    TzpLogBrush ToLogBrush() const;
    bool operator==(const TBrush&) const = default;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    std::shared_ptr<const TBitmap> FBitmap;
};

}  // namespace tolvane
