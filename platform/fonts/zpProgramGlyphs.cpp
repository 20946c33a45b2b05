#include "platform/fonts/zpProgramGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H

#include <cstring>
#include <string>

#include "platform/fonts/zpFontService.h"

namespace tolvane {

struct TzpProgramGlyphs::TzpFreeType {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    std::vector<std::uint8_t> Bytes;  // FreeType reads the program in place
    ~TzpFreeType() {
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

TzpProgramGlyphs::TzpProgramGlyphs(std::unique_ptr<TzpFreeType> ft) : FFreeType(std::move(ft)) {
    const FT_Face face = FFreeType->Face;
    const char* format = FT_Get_Font_Format(face);
    const std::string_view name = format ? format : "";
    if (name == "TrueType" || FT_IS_SFNT(face)) FKind = TzpProgramKind::pkSfnt;
    else if (name == "CFF") FKind = TzpProgramKind::pkCff;
    else if (name == "Type 1") FKind = TzpProgramKind::pkType1;
    FGlyphCount = face->num_glyphs > 0 ? static_cast<std::uint32_t>(face->num_glyphs) : 0;
    if (FGlyphCount > kMaxProgramGlyphs) FGlyphCount = kMaxProgramGlyphs;
    if (face->units_per_EM > 0) FUnitsPerEm = face->units_per_EM;
    FT_Bool cid = 0;
    // A bare CID-keyed CFF program is drawn by CID (FreeType maps it through the charset).
    FCidKeyed = FKind == TzpProgramKind::pkCff && FT_Get_CID_Is_Internally_CID_Keyed(face, &cid) == 0 && cid;
}

TzpProgramGlyphs::~TzpProgramGlyphs() = default;

std::unique_ptr<TzpProgramGlyphs> TzpProgramGlyphs::Open(std::span<const std::uint8_t> program) {
    if (program.empty() || program.size() > kMaxFontProgramSize) return nullptr;
    auto ft = std::make_unique<TzpFreeType>();
    if (FT_Init_FreeType(&ft->Library) != 0) return nullptr;
    ft->Bytes.assign(program.begin(), program.end());
    if (FT_New_Memory_Face(ft->Library, ft->Bytes.data(), static_cast<FT_Long>(ft->Bytes.size()), 0, &ft->Face) != 0) {
        ft->Face = nullptr;
        return nullptr;
    }
    return std::unique_ptr<TzpProgramGlyphs>(new TzpProgramGlyphs(std::move(ft)));
}

int TzpProgramGlyphs::CharmapIndex(std::uint16_t platform, std::uint16_t encoding) const {
    const FT_Face face = FFreeType->Face;
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if (map->platform_id == platform && map->encoding_id == encoding) return i;
    }
    return -1;
}

bool TzpProgramGlyphs::HasCmap(std::uint16_t platform, std::uint16_t encoding) const {
    return CharmapIndex(platform, encoding) >= 0;
}

std::uint32_t TzpProgramGlyphs::GlyphOfCmap(std::uint16_t platform, std::uint16_t encoding, std::uint32_t code) const {
    const int index = CharmapIndex(platform, encoding);
    if (index < 0) return 0;
    const FT_Face face = FFreeType->Face;
    if (FT_Set_Charmap(face, face->charmaps[index]) != 0) return 0;
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    return glyph < FGlyphCount ? glyph : 0;
}

std::uint32_t TzpProgramGlyphs::GlyphOfName(std::string_view name) const {
    if (name.empty() || name == ".notdef" || !FT_HAS_GLYPH_NAMES(FFreeType->Face)) return 0;
    const std::string zeroEnded(name);
    const FT_UInt glyph = FT_Get_Name_Index(FFreeType->Face, zeroEnded.c_str());
    return glyph < FGlyphCount ? glyph : 0;
}

std::uint32_t TzpProgramGlyphs::GlyphOfBuiltinCode(std::uint8_t code) const {
    const FT_Face face = FFreeType->Face;
    for (const FT_Encoding encoding : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_EXPERT,
                                       FT_ENCODING_ADOBE_LATIN_1}) {
        if (FT_Select_Charmap(face, encoding) != 0) continue;
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        return glyph < FGlyphCount ? glyph : 0;
    }
    return 0;
}

std::optional<double> TzpProgramGlyphs::AdvanceOf(std::uint32_t glyph) const {
    if (glyph >= FGlyphCount) return std::nullopt;
    const FT_Face face = FFreeType->Face;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) != 0)
        return std::nullopt;
    return static_cast<double>(face->glyph->metrics.horiAdvance) * 1000.0 / FUnitsPerEm;
}

}  // namespace tolvane
