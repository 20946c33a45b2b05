#include "platform/fonts/zpGlyphLayout.h"

#include <QPainterPath>

#include "platform/fonts/zpSymbolFonts.h"

namespace tolvane {

namespace {

constexpr int kMaxFallbackDepth = 4;

TzpGlyphRunSpec& RunFor(TzpGlyphLayout& layout, const std::shared_ptr<const TzpFontFace>& face) {
    for (TzpGlyphRunSpec& run : layout.Runs) {
        if (run.Face == face) return run;
    }
    layout.Runs.push_back({face, {}, {}});
    return layout.Runs.back();
}

}  // namespace

TzpGlyphLayout LayoutGlyphs(const std::shared_ptr<const TzpFontFace>& face, std::u16string_view text,
                            bool glyphIndices) {
    TzpGlyphLayout layout;
    layout.Advances.assign(text.size(), 0.0);
    if (!face) return layout;

    if (glyphIndices) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const quint32 glyph = text[i];
            if (!face->HasGlyph(glyph)) continue;  // the program has no such glyph: nothing to draw
            TzpGlyphRunSpec& run = RunFor(layout, face);
            run.Glyphs.push_back(glyph);
            run.Units.push_back(i);
            layout.Advances[i] = face->AdvanceOf(glyph);
        }
        return layout;
    }

    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t unit = i;
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (face->Symbols() != TzpSymbolSet::None) c = MapSymbolCode(face->Symbols(), c);
        // Control codes draw and advance nothing, unless the face itself maps
        // them to a glyph with a shape: a subset registered from a document,
        // whose codes start at 1.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            const quint32 glyph = face->GlyphOf(c);
            if (glyph == 0 || face->Reference().pathForGlyph(glyph).isEmpty()) continue;
        }

        std::shared_ptr<const TzpFontFace> chosen;
        quint32 glyph = 0;
        std::shared_ptr<const TzpFontFace> candidate = face;
        for (int depth = 0; candidate && depth <= kMaxFallbackDepth; ++depth) {
            glyph = candidate->GlyphOf(c);
            if (glyph != 0) {
                chosen = candidate;
                break;
            }
            candidate = candidate->Fallback();
        }
        if (!chosen) {
            // Nobody has it: advance like the face's missing glyph, draw nothing.
            layout.Advances[unit] = face->AdvanceOf(0);
            continue;
        }
        TzpGlyphRunSpec& run = RunFor(layout, chosen);
        run.Glyphs.push_back(glyph);
        run.Units.push_back(unit);
        layout.Advances[unit] = chosen->AdvanceOf(glyph);
    }
    return layout;
}

}  // namespace tolvane
