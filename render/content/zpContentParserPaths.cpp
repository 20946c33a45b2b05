// Paths, painting, clipping and line style. The path is built in the
// flipped user space, untransformed; the world transform in force when it
// is painted (or clipped with) maps it onto the page.
#include <cfloat>
#include <cmath>
#include <vector>

#include "base/zpPDFLimits.h"
#include "base/zpPDFUtils.h"
#include "render/content/zpContentParser.h"

namespace tolvane {

namespace {

// A number of the dash token, as a single.
float DashNumber(std::string_view text) {
    const double value = StrToFloatDot(text);
    // NaN and infinity are rejected with EConvertError rather than clamped, so a malformed dash
    // token stops the stroke instead of yielding an infinite length.
    if (!std::isfinite(value)) throw EConvertError(FormatMessage(msg::NotValidFloat, text));
    // Finite values beyond the single range are clamped to ±FLT_MAX before narrowing, so 1e40
    // becomes FLT_MAX rather than infinity.
    return static_cast<float>(std::fmax(std::fmin(value, FLT_MAX), -FLT_MAX));
}

}  // namespace

// ---- construction ----

TGPPointF TzpPDFContentStreamParser::FlippedPoint() {
    // Operands come off the stack in reverse, so y is popped before x; y is negated for the
    // flipped space, e.g. 10 20 gives (10, -20).
    const float y = PopSingle();
    const float x = PopSingle();
    return {x, -y};
}

void TzpPDFContentStreamParser::CheckPathSize() const {
    // Called after each segment is added, so the count is compared once the new points are already
    // in the path.
    if (static_cast<std::size_t>(FPath.GetPointCount()) > kMaxPathPoints)
        throw ELimitExceeded(LimitMessage("points in one path", static_cast<long long>(kMaxPathPoints)));
}

void TzpPDFContentStreamParser::MoveTo() {
    const TGPPointF p = FlippedPoint();
    // m adds no point itself; an open figure is ended first so the next segment starts a new
    // figure instead of joining the previous one.
    if (FFigureOpen) FPath.StartFigure();
    // With the figure marked closed, the next l, c, v or y starts from FStartX/FStartY, not from
    // the last current point.
    FFigureOpen = false;
    FStartX = p.X;
    FStartY = p.Y;
}

void TzpPDFContentStreamParser::LineTo() {
    const TGPPointF p = FlippedPoint();
    // The first segment after m starts at the move point; later ones continue from the current
    // point.
    const float fromX = FFigureOpen ? FCurX : FStartX;
    const float fromY = FFigureOpen ? FCurY : FStartY;
    FPath.AddLine(fromX, fromY, p.X, p.Y);
    CheckPathSize();
    FFigureOpen = true;
    FCurX = p.X;
    FCurY = p.Y;
}

void TzpPDFContentStreamParser::CurveTo(TzpContentOp op) {
    const float fromX = FFigureOpen ? FCurX : FStartX;
    const float fromY = FFigureOpen ? FCurY : FStartY;
    // The end point is the last operand pair, so it is popped first and the control points follow
    // in reverse order.
    const TGPPointF p3 = FlippedPoint();
    TGPPointF p1{fromX, fromY}, p2 = p3;
    // c pops both control points; v keeps the current point as the first control point and pops
    // the second; y pops the first and leaves the second at the end point.
    if (op == TzpContentOp::c) {
        p2 = FlippedPoint();
        p1 = FlippedPoint();
    } else if (op == TzpContentOp::v) {
        p2 = FlippedPoint();
    } else {  // y: the second control point is the end point
        p1 = FlippedPoint();
    }
    FPath.AddBezier(fromX, fromY, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y);
    CheckPathSize();
    FFigureOpen = true;
    FCurX = p3.X;
    FCurY = p3.Y;
    // Only y clears the operand stack afterwards; after c and v any extra operands stay.
    if (op == TzpContentOp::y) ClearOperands();
}

void TzpPDFContentStreamParser::Rectangle() {
    // Negative sizes are normalised: w = -10 at x = 5 gives left -5; with the y flip, h = 20 at y
    // = 100 gives top -120, while h = -20 keeps top at -100, both with height 20.
    const float h = PopSingle(), w = PopSingle(), y = PopSingle(), x = PopSingle();
    const float left = w < 0 ? x - std::fabs(w) : x;
    const float top = h > 0 ? -y - h : -y;
    FPath.AddRectangle(left, top, std::fabs(w), std::fabs(h));
    CheckPathSize();
}

void TzpPDFContentStreamParser::ClosePath() {
    FPath.CloseFigure();
    FFillMark = true;
}

// ---- painting ----

void TzpPDFContentStreamParser::Fill(TGPFillMode mode) {
    // Hidden content draws nothing here, but Paint still resets the path afterwards.
    if (ContentHidden()) return;
    // A pattern chosen by scn takes over the fill; the brush is then not used for this path.
    if (FFillPattern) {
        FillWithPattern(mode);
        return;
    }
    FPath.SetFillMode(mode);
    Graphics().FillPath(FBrush.get(), &FPath);
}

void TzpPDFContentStreamParser::Stroke() {
    if (ContentHidden()) return;
    // The dash is rebuilt from FDash at each stroke, so it is scaled by the line width in force
    // now, not the one at the time of d.
    ApplyDash();
    if (FStrokePattern) {
        StrokeWithPattern();
        return;
    }
    Graphics().DrawPath(FPen.get(), &FPath);
}

void TzpPDFContentStreamParser::Paint(TzpContentOp op) {
    using enum TzpContentOp;
    // fillMark stays true for every fill; only the stroke-only operators clear it.
    bool fillMark = true, fillStrokeMark = false;
    switch (op) {
        case S: Stroke(); fillMark = false; break;
        // s, b and b* close the figure first, so the closing segment is stroked and filled as
        // well.
        case s: FPath.CloseFigure(); Stroke(); fillMark = false; break;
        case f: case F: Fill(FillModeWinding); break;
        case fStar: Fill(FillModeAlternate); break;
        case B: Fill(FillModeWinding); Stroke(); fillStrokeMark = true; break;
        case BStar: Fill(FillModeAlternate); Stroke(); fillStrokeMark = true; break;
        case b: FPath.CloseFigure(); Fill(FillModeWinding); Stroke(); fillStrokeMark = true; break;
        case bStar: FPath.CloseFigure(); Fill(FillModeAlternate); Stroke(); fillStrokeMark = true; break;
        default: return;
    }
    // The path is consumed by every paint operator, even when ContentHidden skipped the drawing,
    // so the next m starts fresh.
    FPath.Reset();
    FFillMark = fillMark;
    // Fills alone leave the fill-and-stroke mark as it was.
    if (op == S || op == s || fillStrokeMark) FFillStrokeMark = fillStrokeMark;
}

// n: a clip requested by W or W* takes effect now, with this path.
void TzpPDFContentStreamParser::EndPathClip() {
    // W and W* may both be pending; each intersects the clip with the same path under its own fill
    // rule, and each flag is cleared so the clip is applied once.
    if (FClipNonZero) {
        FPath.SetFillMode(FillModeWinding);
        Graphics().SetClip(&FPath, CombineModeIntersect);
        FClipNonZero = false;
    }
    if (FClipEvenOdd) {
        FPath.SetFillMode(FillModeAlternate);
        Graphics().SetClip(&FPath, CombineModeIntersect);
        FClipEvenOdd = false;
    }
    // The path is dropped whether or not a clip was pending, as n ends it without painting.
    FPath.Reset();
    FFillMark = false;
    FFillStrokeMark = false;
}

// ---- line style ----

void TzpPDFContentStreamParser::SetLineWidth() {
    // The width is kept apart from the pen because ApplyDash divides the dash lengths by it.
    FLineWidth = PopSingle();
    FPen->SetWidth(FLineWidth);
}

void TzpPDFContentStreamParser::SetLineJoin() {
    // Values outside 0 to 2 leave the join as it was.
    switch (PopInteger()) {
        case 0: FPen->SetLineJoin(LineJoinMiter); break;
        case 1: FPen->SetLineJoin(LineJoinRound); break;
        case 2: FPen->SetLineJoin(LineJoinBevel); break;
        default: break;
    }
}

void TzpPDFContentStreamParser::SetLineCap() {
    // Only 0 and 1 change the caps; any other value leaves the pen as it was.
    switch (PopInteger()) {
        case 0: FPen->SetLineCap(LineCapFlat, LineCapFlat, DashCapFlat); break;
        case 1: FPen->SetLineCap(LineCapRound, LineCapRound, DashCapRound); break;
        default: break;  // 2 (projecting) included
    }
}

// The dash token of d ("[6 2]0") onto the pen, lengths in pen widths.
void TzpPDFContentStreamParser::ApplyDash() {
    // Without a ']' nothing is applied and the pen keeps its previous dash.
    if (FDash.empty()) return;
    const std::size_t close = FDash.find(']');
    if (close == std::string::npos) return;
    // The phase is the text after ']', e.g. "0" in "[6 2]0".
    const float phase = DashNumber(std::string_view(FDash).substr(close + 1));
    const float width = FLineWidth;
    // Pen dashes are in multiples of the width, so lengths are divided by widths above 1: [6 2] at
    // width 2 becomes 3 1.
    const auto scaled = [width](float v) { return width > 1 ? v / width : v; };

    std::vector<float> elements;
    // The text between '[' and ']' is split on blanks; runs of blanks give empty pieces, which are
    // skipped.
    std::string_view text = std::string_view(FDash).substr(1, close == 0 ? 0 : close - 1);
    for (std::size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ')) {
        if (blank > 0) {
            float v = DashNumber(text.substr(0, blank));
            // Zero or negative lengths before a blank become 0.25; the last length, after the
            // final blank, is taken without this floor.
            if (v <= 0) v = 0.25f;
            elements.push_back(scaled(v));
        }
        text.remove_prefix(blank + 1);
    }
    if (!text.empty()) elements.push_back(scaled(DashNumber(text)));

    // "[]" with phase 0 makes the line solid; with another phase the pen's dash is left untouched.
    if (elements.empty()) {
        if (phase == 0) FPen->SetDashStyle(DashStyleSolid);
        return;
    }
    // An odd count is repeated once to give dash-gap pairs: [3] becomes 3 3 and [2 1 4] becomes 2
    // 1 4 2 1 4.
    if (elements.size() % 2 != 0) {
        const std::size_t count = elements.size();
        for (std::size_t i = 0; i < count; ++i) elements.push_back(elements[i]);
    }
    // A width of 0 strokes the thinnest line: the phase is taken as it is.
    FPen->SetDashOffset(width != 0 ? phase / width : phase);
    FPen->SetDashPattern(elements.data(), static_cast<int>(elements.size()));
}

}  // namespace tolvane
