// The outlines of a line of text as a path, for text that is stroked or
// clipped with rather than filled: the glyphs the font's face draws for the
// characters (or the face's glyph indices), each at its given advance.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/fonts/zpFontFace.h"
#include "platform/gdiplus/zpGPFont.h"
#include "platform/gdiplus/zpGPMatrix.h"
#include "platform/gdiplus/zpGPPath.h"

namespace tolvane {

struct TGPTextOutline {
    std::u16string_view Text;        // characters, or glyph indices when GlyphIndices
    bool GlyphIndices = false;
    std::span<const double> Advances;  // after each unit, world units
    float X = 0;                     // the start of the baseline, world units (y downwards)
    float Baseline = 0;
    bool Mirrored = false;           // the glyphs upside down about the baseline
};

// Adds the closed figures of the glyph outlines, mapped through `toPath`
// from world units, to the path. The font's em size is taken in world units.
// A glyph the face cannot load adds nothing.
TGPStatus AddTextOutlines(TGPGraphicsPath& path, const TGPFont& font, const TGPTextOutline& text,
                          const TGPMatrix& toPath);
// The same with the face and its em size (world units) given; units
// without an advance move on by the face's own.
void AddTextOutlines(TGPGraphicsPath& path, const std::shared_ptr<const TzpFontFace>& face, double emSize,
                     const TGPTextOutline& text, const TGPMatrix& toPath);

}  // namespace tolvane
