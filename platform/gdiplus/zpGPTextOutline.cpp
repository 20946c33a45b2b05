/*
 * Turns a line of text into path figures: a font wrapper is resolved to a face through the font
 * service, the face's glyph layout supplies glyph runs and advances, and each glyph outline is
 * scaled from design units to the em size, placed at its pen position on the baseline, optionally
 * flipped, and mapped through toPath.
 */
#include "platform/gdiplus/zpGPTextOutline.h"

#include <QPainterPath>

#include "platform/fonts/zpFontService.h"
#include "platform/fonts/zpGlyphLayout.h"

namespace tolvane {

namespace {

// Glyph outline elements of one glyph, scaled and placed, then mapped, into the path.
void AddGlyphPath(TGPGraphicsPath& path, const QPainterPath& glyph, double scale, double x, double y, bool mirrored,
                  const TGPMatrix& toPath) {
    const auto point = [&](const QPainterPath::Element& e) {
        // Scale, then mirror about the baseline, then map: with scale 0.01, x 10 and y 0, element
        // (500, -700) gives (15, -7), or (15, 7) when mirrored.
        TGPPointF p{static_cast<float>(x + e.x * scale), static_cast<float>(y + (mirrored ? -e.y : e.y) * scale)};
        toPath.TransformPoints(&p, 1);
        return p;
    };
    TGPPointF current{};
    // Marks a figure with at least one segment, so a lone move closes nothing.
    bool open = false;
    for (int i = 0; i < glyph.elementCount(); ++i) {
        const QPainterPath::Element& e = glyph.elementAt(i);
        if (e.isMoveTo()) {
            if (open) path.CloseFigure();
            path.StartFigure();
            current = point(e);
            open = false;
        } else if (e.isLineTo()) {
            const TGPPointF p = point(e);
            path.AddLine(current.X, current.Y, p.X, p.Y);
            current = p;
            open = true;
        } else if (e.isCurveTo() && i + 2 < glyph.elementCount()) {
            const TGPPointF c1 = point(e), c2 = point(glyph.elementAt(i + 1)), p = point(glyph.elementAt(i + 2));
            path.AddBezier(current.X, current.Y, c1.X, c1.Y, c2.X, c2.Y, p.X, p.Y);
            current = p;
            open = true;
            i += 2;
        }
    }
    if (open) path.CloseFigure();
}

}  // namespace

TGPStatus AddTextOutlines(TGPGraphicsPath& path, const TGPFont& font, const TGPTextOutline& text,
                          const TGPMatrix& toPath) {
    // An unavailable font fails before the path is touched; the bold and italic bits of the style
    // choose the face.
    if (!font.IsAvailable()) return InvalidParameter;
    const std::int32_t style = font.GetStyle();
    const auto face =
        TzpFontService::Default().Face(font.FamilyName(), (style & FontStyleBold) != 0, (style & FontStyleItalic) != 0);
    AddTextOutlines(path, face, font.GetSize(), text, toPath);
    return Ok;
}

void AddTextOutlines(TGPGraphicsPath& path, const std::shared_ptr<const TzpFontFace>& face, double emSize,
                     const TGPTextOutline& text, const TGPMatrix& toPath) {
    if (!face) return;
    const TzpGlyphLayout layout = LayoutGlyphs(face, text.Text, text.GlyphIndices);
    // pen[i] is the x where unit i starts: X 5 with given advances 10 and 12 gives {5, 15, 27}. A
    // given advance wins over the layout's own, which is in ems and so scaled by emSize; a unit
    // with neither moves on by 0.
    std::vector<double> pen(text.Text.size() + 1, text.X);
    for (std::size_t i = 0; i < text.Text.size(); ++i) {
        const double own = i < layout.Advances.size() ? layout.Advances[i] * emSize : 0.0;
        pen[i + 1] = pen[i] + (i < text.Advances.size() ? text.Advances[i] : own);
    }
    for (const TzpGlyphRunSpec& run : layout.Runs) {
        // The reference font has one pixel per design unit.
        const double scale = emSize / std::max(1, run.Face->Metrics().UnitsPerEm);
        // Each glyph starts at the pen position of the text unit it came from.
        for (std::size_t g = 0; g < run.Glyphs.size(); ++g)
            AddGlyphPath(path, run.Face->Reference().pathForGlyph(run.Glyphs[g]), scale, pen[run.Units[g]],
                         text.Baseline, text.Mirrored, toPath);
    }
}

}  // namespace tolvane
