// Brushes of the drawing surface: solid colour, and hatch patterns (the
// surface paints a hatch as its fore colour).
#pragma once

#include <memory>

#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

enum TGPBrushType : std::int32_t { BrushTypeSolidColor = 0, BrushTypeHatchFill = 1 };

class TGPBrush : public TGdiplusBase {
public:
    virtual ~TGPBrush() = default;

    TGPBrushType GetType() const { return FType; }
    // A deep copy: later changes to either brush do not reach the other.
    std::unique_ptr<TGPBrush> Clone() const;

    // The colour of a solid brush (InvalidParameter on another kind).
    TGPStatus SetColor(TARGB color);
    TGPStatus GetColor(TARGB* color) const;

    // The colour the surface paints with: the solid colour or the hatch's fore colour.
    TARGB PaintColor() const { return FColor; }

protected:
    TGPBrush(TGPBrushType type, TARGB color) : FType(type), FColor(color) {}

    TGPBrushType FType;
    TARGB FColor;
    std::int32_t FHatchStyle = 0;
    TARGB FBackColor = 0;
};

class TGPSolidBrush : public TGPBrush {
public:
    explicit TGPSolidBrush(TARGB color) : TGPBrush(BrushTypeSolidColor, color) {}
};

class TGPHatchBrush : public TGPBrush {
public:
    TGPHatchBrush(std::int32_t hatchStyle, TARGB foreColor, TARGB backColor = MakeColor(255, 0, 0, 0));
    std::int32_t GetHatchStyle() const { return FHatchStyle; }
    TARGB GetForegroundColor() const { return FColor; }
    TARGB GetBackgroundColor() const { return FBackColor; }
};

}  // namespace tolvane
