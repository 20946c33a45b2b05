// Type 3 fonts: a glyph is a content stream (its procedure in /CharProcs)
// run in a parser of its own on the same page run, much as a form XObject,
// with the glyph space mapped onto the text space at the glyph's place:
//
//   glyph space --/FontMatrix--> [size 0 0 size x rise] --> text space
//
// where x is the glyph's origin along the baseline and the text space is
// the world transform of the show (text matrix, horizontal scaling, the
// current transformation and the page flip). The procedure starts from the
// state of the show (colours, line style); after d1 its colour operators
// change nothing, so it paints a stencil in the colour of the text. Its
// resources are the font's /Resources, else those of the stream showing
// the text. The glyphs advance by /Widths through the font matrix. A glyph
// may show text of another Type 3 font, not of its own (a cycle).
#include <cfloat>
#include <cmath>

#include "base/zpPDFLimits.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/fonts/zpType3Font.h"
#include "render/text/zpTextShow.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

// A glyph's run: the surface state around it (whatever it clips or
// transforms stays inside) and its place in the chain of glyphs.
class TzpGlyphScope {
public:
    explicit TzpGlyphScope(TzpPageRun& run) : FRun(run), FGraphics(run.Graphics()), FToken(FGraphics.Save()) {
        FGraphics.GetTransform(&FWorld);
    }
    ~TzpGlyphScope() {
        FGraphics.Restore(FToken);
        FGraphics.SetTransform(&FWorld);
        FRun.LeaveGlyph();
    }
    TzpGlyphScope(const TzpGlyphScope&) = delete;
    TzpGlyphScope& operator=(const TzpGlyphScope&) = delete;

private:
    TzpPageRun& FRun;
    TGPGraphics& FGraphics;
    TGPGraphicsState FToken;
    TGPMatrix FWorld;
};

float Single(double value) { return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX))); }

}  // namespace

double TzpPDFContentStreamParser::ShowType3(const TzpDecodedText& text, TzpType3Font& font, bool draws) {
    const double size = FText.FontSize;
    const TzpTextSpacing& spacing = FText.Spacing;
    const TzpFontEncoding& encoding = *Show().Font->Encoding;
    double x = -text.LeadingAdjust() / 1000 * size;
    for (const TzpShownGlyph& glyph : text.Glyphs) {
        const double width = font.Advance(glyph.Code).value_or(glyph.Width / 1000.0);
        if (draws) RunGlyphProcedure(font, encoding.GlyphNameOf(glyph.Code), x);
        x += (width - glyph.AdjustAfter / 1000) * size + spacing.CharSpacing +
             (glyph.WordSpace ? spacing.WordSpacing : 0.0);
    }
    return x;
}

void TzpPDFContentStreamParser::RunGlyphProcedure(TzpType3Font& font, std::string_view glyphName, double x) {
    const TzpPDFStreamObject* procedure = font.Procedure(glyphName);
    if (procedure == nullptr) return;
    TzpPageRun& run = *FRun;
    const std::string page = "Page " + std::to_string(FPageNo) + ": ";
    if (!run.ChargeGlyph()) {
        run.WarnOnce(page + LimitMessage("Type 3 glyphs drawn on one page", kMaxType3GlyphRuns) +
                     ": the glyphs beyond are not drawn");
        return;
    }
    if (!run.EnterGlyph(&font.FontDict())) {
        run.WarnOnce(page + "a Type 3 glyph shows its own font, or glyphs nest more than " +
                     std::to_string(kMaxType3Nesting) + " deep: the inner glyphs are not drawn");
        return;
    }
    const TzpGlyphScope scope(run);
    const std::shared_ptr<const Bytes> content = font.Content(*FDocument, *procedure);

    TGPGraphics& graphics = Graphics();
    const TGPMatrix shown = Scaled(FTextTransform);
    graphics.SetTransform(&shown);
    const double size = FText.FontSize;
    PrependFlipped(size, 0, 0, size, x, FText.Spacing.Rise);

    TzpPDFContentStreamParser glyph(*content);
    const std::array<double, 6>& m = font.FontMatrix();
    glyph.SetFormMatrix({Single(m[0]), Single(m[1]), Single(m[2]), Single(m[3]), Single(m[4]), Single(m[5])});
    // Without resources of its own the glyph uses those of the stream that shows it.
    const bool ownResources = font.FontDict().Lookup("/Resources") != nullptr;
    glyph.SetFormDict(ownResources ? &font.FontDict() : FFormDict);
    glyph.SetStreamFonts(ownResources ? font.ResourceFonts() : nullptr);
    glyph.SetPage(FPageNo, FGeometry);
    glyph.InheritState(*this);
    glyph.FGlyphProcedure = true;
    glyph.RenderContent(run, TzpContentMode::cmForm);
}

}  // namespace tolvane
