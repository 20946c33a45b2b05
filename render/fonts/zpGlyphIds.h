// Which glyph of a font's embedded program each code draws, worked out once
// when the program is registered (zpFontResources.h):
//
//   - TrueType simple fonts: a non-symbolic font's glyph name (its
//     encoding's, as text decoding reads it) through the (3,1) Unicode
//     cmap, else its Mac Roman code through the (1,0) cmap; the code
//     itself through the (3,0) cmap (also at 0xF000, 0xF100, 0xF200 +
//     code), the (1,0) cmap and, for a symbolic font, the (3,1) cmap; last
//     the glyph name through the program's 'post' names;
//   - Type 1 and CFF simple fonts: the glyph name through the program's
//     charset, else the code through the program's own encoding;
//   - composite fonts: the CID through /CIDToGIDMap (a stream of two-byte
//     glyph ids, or Identity); a bare CID-keyed CFF program is drawn by
//     CID, which the font library maps through the program's charset.
//
// Glyph 0 (.notdef) and glyphs beyond the program's count are "no glyph":
// such a code draws nothing and only advances.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolvane {

class TzpFontEncoding;
class TzpProgramGlyphs;

class TzpGlyphIds {
public:
    // The glyph of a shown code (simple fonts) or CID (composite fonts); 0 for none.
    std::uint32_t GlyphOf(std::uint32_t code, std::uint32_t cid) const;
    // Code to glyph for a simple font.
    static TzpGlyphIds Simple(const TzpProgramGlyphs& program, const TzpFontEncoding& encoding, bool symbolic);
    // CID to glyph for a composite font: `cidToGid` holds the /CIDToGIDMap
    // stream's bytes (empty for Identity or none).
    static TzpGlyphIds Composite(const TzpProgramGlyphs& program, const std::vector<std::uint8_t>& cidToGid);

private:
    bool FComposite = false;
    std::array<std::uint16_t, 256> FSimple{};
    std::vector<std::uint16_t> FCidTable;  // empty: the CID is the glyph
    std::uint32_t FGlyphCount = 0;
};

}  // namespace tolvane
