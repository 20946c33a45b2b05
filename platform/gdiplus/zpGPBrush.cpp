#include "platform/gdiplus/zpGPBrush.h"

namespace tolvane {

namespace {
// The wrapper a clone comes back in: a brush of the same kind and values.
class TGPClonedBrush : public TGPBrush {
public:
    TGPClonedBrush(TGPBrushType type, TARGB color, std::int32_t hatch, TARGB back) : TGPBrush(type, color) {
        FHatchStyle = hatch;
        FBackColor = back;
    }
};
}  // namespace

std::unique_ptr<TGPBrush> TGPBrush::Clone() const {
    return std::make_unique<TGPClonedBrush>(FType, FColor, FHatchStyle, FBackColor);
}

TGPStatus TGPBrush::SetColor(TARGB color) {
    if (FType != BrushTypeSolidColor) return SetStatus(InvalidParameter);
    FColor = color;
    return Ok;
}

TGPStatus TGPBrush::GetColor(TARGB* color) const {
    if (color == nullptr || FType != BrushTypeSolidColor) return SetStatus(InvalidParameter);
    *color = FColor;
    return Ok;
}

TGPHatchBrush::TGPHatchBrush(std::int32_t hatchStyle, TARGB foreColor, TARGB backColor)
    : TGPBrush(BrushTypeHatchFill, foreColor) {
    FHatchStyle = hatchStyle;
    FBackColor = backColor;
}

}  // namespace tolvane
