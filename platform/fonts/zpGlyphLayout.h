// Text to glyphs: each character is looked up in the face, then in its
// fallback faces, after the symbol stand-in tables when the face is one.
// Glyphs are gathered in one run per face; advances are the faces' own
// (design metrics, no kerning), in ems, one per UTF-16 unit.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/fonts/zpFontFace.h"

namespace tolvane {

struct TzpGlyphRunSpec {
    std::shared_ptr<const TzpFontFace> Face;
    std::vector<quint32> Glyphs;
    std::vector<std::size_t> Units;  // the UTF-16 unit each glyph starts at
};

struct TzpGlyphLayout {
    std::vector<TzpGlyphRunSpec> Runs;
    std::vector<double> Advances;  // ems, one per UTF-16 unit
};

// glyphIndices: the text holds glyph indices of the face itself (no lookup,
// no fallback), as text-out with ETO_GLYPH_INDEX passes them; an index the
// program does not have draws and advances nothing.
TzpGlyphLayout LayoutGlyphs(const std::shared_ptr<const TzpFontFace>& face, std::u16string_view text,
                            bool glyphIndices = false);

}  // namespace tolvane
