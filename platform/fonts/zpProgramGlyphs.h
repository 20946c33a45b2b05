// What a font program says about its own glyphs, read with FreeType from
// the program's bytes: how many it has, which glyph a character map, a
// glyph name or the program's built-in encoding gives, whether its glyph
// indices are CIDs, and each glyph's advance. The text-showing code asks it
// which glyph of a registered program a font's code stands for; the glyphs
// themselves are drawn by the face the font service registered.
//
// Every query takes hostile programs: a broken table answers 0 (no glyph).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane {

// The kinds of program FreeType reads from the bytes.
enum class TzpProgramKind : std::uint8_t { pkSfnt, pkCff, pkType1, pkOther };

// Largest glyph count a program may claim before its count is refused.
inline constexpr std::uint32_t kMaxProgramGlyphs = 65536;

class TzpProgramGlyphs {
public:
    // Null when the bytes are not a program FreeType can open (or exceed
    // the font service's size limit).
    static std::unique_ptr<TzpProgramGlyphs> Open(std::span<const std::uint8_t> program);
    ~TzpProgramGlyphs();
    TzpProgramGlyphs(const TzpProgramGlyphs&) = delete;
    TzpProgramGlyphs& operator=(const TzpProgramGlyphs&) = delete;

    TzpProgramKind Kind() const { return FKind; }
    // Glyph indices run from 0 to GlyphCount() - 1. In a bare CID-keyed CFF
    // program the index a glyph is drawn by is its CID.
    std::uint32_t GlyphCount() const { return FGlyphCount; }
    bool CidKeyed() const { return FCidKeyed; }
    std::uint32_t UnitsPerEm() const { return FUnitsPerEm; }

    // True when the program has a character map of that platform and encoding.
    bool HasCmap(std::uint16_t platform, std::uint16_t encoding) const;
    // The glyph a character map gives a code; 0 when none.
    std::uint32_t GlyphOfCmap(std::uint16_t platform, std::uint16_t encoding, std::uint32_t code) const;
    // The glyph of a PostScript glyph name (CFF and Type 1 charsets,
    // TrueType 'post' tables); 0 when none.
    std::uint32_t GlyphOfName(std::string_view name) const;
    // The glyph a Type 1 or CFF program's own encoding gives a code; 0 when none.
    std::uint32_t GlyphOfBuiltinCode(std::uint8_t code) const;
    // The advance of a glyph in thousandths of an em; nothing when the
    // glyph cannot be loaded.
    std::optional<double> AdvanceOf(std::uint32_t glyph) const;

private:
    struct TzpFreeType;
    explicit TzpProgramGlyphs(std::unique_ptr<TzpFreeType> ft);
    int CharmapIndex(std::uint16_t platform, std::uint16_t encoding) const;

    std::unique_ptr<TzpFreeType> FFreeType;
    TzpProgramKind FKind = TzpProgramKind::pkOther;
    std::uint32_t FGlyphCount = 0;
    std::uint32_t FUnitsPerEm = 1000;
    bool FCidKeyed = false;
};

}  // namespace tolvane
