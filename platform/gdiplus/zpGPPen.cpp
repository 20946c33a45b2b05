/*
 * Keeps a pen's stroke settings and checks each one as it is set: a setter that rejects a value
 * records InvalidParameter in the status the base keeps and leaves the earlier setting in place.
 * Dash style and dash pattern share FDashPattern: a predefined style overwrites the pattern, and
 * setting a pattern switches the style to custom. Colour and pen type go together: SetColor makes
 * the pen solid again, while a pen made from a hatch brush answers GetColor with WrongState.
 */
#include "platform/gdiplus/zpGPPen.h"

#include <cmath>

namespace tolvane {

namespace {
bool ValidUnit(TGPUnit unit) { return unit >= UnitWorld && unit <= UnitMillimeter; }
}  // namespace

TGPPen::TGPPen(TARGB color, float width, TGPUnit unit) : FColor(color), FWidth(width), FUnit(unit) {
    // Unlike the setters, the constructor cannot refuse, so a bad unit or a non-finite width falls
    // back to world units and width 1 while the failure is still recorded.
    if (!ValidUnit(unit) || !std::isfinite(width)) {
        SetStatus(InvalidParameter);
        FUnit = UnitWorld;
        FWidth = 1.0f;
    }
}

TGPPen::TGPPen(const TGPBrush& brush, float width, TGPUnit unit) : TGPPen(brush.PaintColor(), width, unit) {
    // Only a hatch brush changes the type, and such a pen no longer reports its colour through
    // GetColor.
    if (brush.GetType() == BrushTypeHatchFill) FPenType = PenTypeHatchFill;
}

std::unique_ptr<TGPPen> TGPPen::Clone() const {
    return std::make_unique<TGPPen>(*this);
}

TGPStatus TGPPen::SetWidth(float width) {
    if (!std::isfinite(width)) return SetStatus(InvalidParameter);
    FWidth = width;
    return Ok;
}

TGPStatus TGPPen::SetColor(TARGB color) {
    FColor = color;
    FPenType = PenTypeSolidColor;
    return Ok;
}

TGPStatus TGPPen::GetColor(TARGB* color) const {
    if (color == nullptr) return SetStatus(InvalidParameter);
    if (FPenType != PenTypeSolidColor) return SetStatus(WrongState);
    *color = FColor;
    return Ok;
}

TGPStatus TGPPen::SetMiterLimit(float limit) {
    if (!std::isfinite(limit)) return SetStatus(InvalidParameter);
    // Limits below 1 are raised rather than rejected, e.g. 0.5 is stored as 1.
    FMiterLimit = limit < 1.0f ? 1.0f : limit;
    return Ok;
}

TGPStatus TGPPen::SetLineCap(TGPLineCap startCap, TGPLineCap endCap, TGPDashCap dashCap) {
    FStartCap = startCap;
    FEndCap = endCap;
    // Any dash cap other than round or triangle strokes flat.
    FDashCap = (dashCap == DashCapRound || dashCap == DashCapTriangle) ? dashCap : DashCapFlat;
    return Ok;
}

TGPStatus TGPPen::SetLineJoin(TGPLineJoin join) {
    // Accepts only the four joins, 0 to 3.
    if (join < LineJoinMiter || join > LineJoinMiterClipped) return SetStatus(InvalidParameter);
    FLineJoin = join;
    return Ok;
}

TGPStatus TGPPen::SetDashStyle(TGPDashStyle style) {
    // Predefined patterns are in pen widths, e.g. Dash is 3 widths drawn and 1 left out.
    switch (style) {
        case DashStyleSolid: FDashPattern.clear(); break;
        case DashStyleDash: FDashPattern = {3, 1}; break;
        case DashStyleDot: FDashPattern = {1, 1}; break;
        case DashStyleDashDot: FDashPattern = {3, 1, 1, 1}; break;
        case DashStyleDashDotDot: FDashPattern = {3, 1, 1, 1, 1, 1}; break;
        case DashStyleCustom:
            // Custom keeps a pattern already set and only falls back to 1 on, 1 off when there is
            // none.
            if (FDashPattern.empty()) FDashPattern = {1, 1};
            break;
        default: return SetStatus(InvalidParameter);
    }
    // Reached only for a known style, so a rejected style leaves both style and pattern unchanged.
    FDashStyle = style;
    return Ok;
}

TGPStatus TGPPen::SetDashPattern(const float* dashes, int count) {
    if (dashes == nullptr || count <= 0) return SetStatus(InvalidParameter);
    std::vector<float> pattern(dashes, dashes + count);
    // One bad length rejects the whole array and keeps the previous pattern, e.g. {3, 0} fails.
    for (float v : pattern)
        if (!std::isfinite(v) || v <= 0) return SetStatus(InvalidParameter);
    FDashPattern = std::move(pattern);
    FDashStyle = DashStyleCustom;
    return Ok;
}

TGPStatus TGPPen::SetDashOffset(float offset) {
    if (!std::isfinite(offset)) return SetStatus(InvalidParameter);
    FDashOffset = offset;
    return Ok;
}

}  // namespace tolvane
