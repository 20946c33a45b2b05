// A pen of the drawing surface: colour, width in world units, caps, join,
// miter limit and dashes. Dash lengths and the dash offset are multiples of
// the pen width.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/zpGPBrush.h"
#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

class TGPPen : public TGdiplusBase {
public:
    explicit TGPPen(TARGB color, float width = 1.0f, TGPUnit unit = UnitWorld);
    // A pen that paints with a brush's colour; its fill type follows the brush.
    explicit TGPPen(const TGPBrush& brush, float width = 1.0f, TGPUnit unit = UnitWorld);

    // An independent copy.
    std::unique_ptr<TGPPen> Clone() const;

    TGPStatus SetWidth(float width);
    float GetWidth() const { return FWidth; }
    TGPUnit GetUnit() const { return FUnit; }

    TGPStatus SetColor(TARGB color);
    // WrongState, leaving color unread, when the pen does not paint a solid colour.
    TGPStatus GetColor(TARGB* color) const;
    TGPPenType GetPenType() const { return FPenType; }

    TGPStatus SetMiterLimit(float limit);
    float GetMiterLimit() const { return FMiterLimit; }

    TGPStatus SetLineCap(TGPLineCap startCap, TGPLineCap endCap, TGPDashCap dashCap);
    TGPLineCap GetStartCap() const { return FStartCap; }
    TGPLineCap GetEndCap() const { return FEndCap; }
    TGPDashCap GetDashCap() const { return FDashCap; }

    TGPStatus SetLineJoin(TGPLineJoin join);
    TGPLineJoin GetLineJoin() const { return FLineJoin; }

    // Solid or one of the predefined patterns; Custom needs SetDashPattern.
    TGPStatus SetDashStyle(TGPDashStyle style);
    TGPDashStyle GetDashStyle() const { return FDashStyle; }
    // Lengths of dash, gap, dash, ... in pen widths, each above 0; makes the style Custom.
    TGPStatus SetDashPattern(const float* dashes, int count);
    // The pattern the pen strokes with (empty for solid).
    const std::vector<float>& DashPattern() const { return FDashPattern; }
    TGPStatus SetDashOffset(float offset);
    float GetDashOffset() const { return FDashOffset; }

    // The colour strokes are painted with.
    TARGB PaintColor() const { return FColor; }

private:
    TARGB FColor;
    float FWidth;
    TGPUnit FUnit;
    TGPPenType FPenType = PenTypeSolidColor;
    float FMiterLimit = 10.0f;
    TGPLineCap FStartCap = LineCapFlat;
    TGPLineCap FEndCap = LineCapFlat;
    TGPDashCap FDashCap = DashCapFlat;
    TGPLineJoin FLineJoin = LineJoinMiter;
    TGPDashStyle FDashStyle = DashStyleSolid;
    std::vector<float> FDashPattern;
    float FDashOffset = 0;
};

}  // namespace tolvane
