/*
 * Builds, once per registered program, the table that turns a shown code or CID into a glyph index
 * of that program, and answers GlyphOf from it. Simple fonts fill a fixed 256-entry array by
 * passing every code through the encoding's glyph name and the program's cmaps or names. Composite
 * fonts keep the /CIDToGIDMap as 16-bit ids, or use the CID itself when that map is empty. Glyph
 * ids at or above the program's glyph count give 0.
 */
#include "render/fonts/zpGlyphIds.h"

#include "platform/fonts/zpProgramGlyphs.h"
#include "render/fonts/zpGlyphList.h"
#include "render/fonts/zpPDFEncoding.h"

namespace tolvane {

namespace {

// Character maps by platform and encoding.
constexpr std::uint16_t kWindows = 3, kMac = 1;
constexpr std::uint16_t kWindowsSymbol = 0, kWindowsUnicode = 1, kMacRoman = 0;

// The single code point a glyph name stands for; 0 for none or several.
char32_t CodePointOfName(std::string_view name) {
    const std::u16string text = TzpGlyphList::Instance().ToUnicode(name);
    if (text.size() == 1) return text[0];
    // A name that maps to a surrogate pair is joined into one code point: D835 DC00 gives 0x10000
    // + (0x35 << 10) = 0x1D400. Any other result with two or more units counts as no single
    // character.
    if (text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
        return 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
    return 0;
}

std::uint32_t TrueTypeGlyph(const TzpProgramGlyphs& program, std::string_view name, std::uint8_t code, bool symbolic) {
    std::uint32_t glyph = 0;
    const bool unicodeMap = program.HasCmap(kWindows, kWindowsUnicode);
    if (!symbolic && !name.empty()) {
        if (unicodeMap)
            if (const char32_t c = CodePointOfName(name)) glyph = program.GlyphOfCmap(kWindows, kWindowsUnicode, c);
        if (glyph == 0 && program.HasCmap(kMac, kMacRoman))
            if (const std::uint8_t mac = BaseEncodingCode(TzpEncodingKind::ekMacRoman, name))
                glyph = program.GlyphOfCmap(kMac, kMacRoman, mac);
    }
    // Each later try runs only while glyph is still 0. For example, code 0x41 probes 0x41, 0xF041,
    // 0xF141 and 0xF241 in the (3,0) cmap.
    for (const std::uint32_t base : {0u, 0xF000u, 0xF100u, 0xF200u})
        if (glyph == 0) glyph = program.GlyphOfCmap(kWindows, kWindowsSymbol, base + code);
    if (glyph == 0) glyph = program.GlyphOfCmap(kMac, kMacRoman, code);
    // The Unicode cmap is probed by raw code only when the name path above was skipped, that is
    // for symbolic fonts or codes without a name.
    if (glyph == 0 && (symbolic || name.empty()) && unicodeMap) {
        glyph = program.GlyphOfCmap(kWindows, kWindowsUnicode, code);
        if (glyph == 0) glyph = program.GlyphOfCmap(kWindows, kWindowsUnicode, 0xF000u + code);
    }
    if (glyph == 0) glyph = program.GlyphOfName(name);
    return glyph;
}

}  // namespace

std::uint32_t TzpGlyphIds::GlyphOf(std::uint32_t code, std::uint32_t cid) const {
    // Codes at or above 256 have no simple entry and draw nothing.
    if (!FComposite) return code < FSimple.size() ? FSimple[code] : 0;
    std::uint32_t glyph = cid;
    if (!FCidTable.empty()) glyph = cid < FCidTable.size() ? FCidTable[cid] : 0;
    return glyph < FGlyphCount ? glyph : 0;
}

TzpGlyphIds TzpGlyphIds::Simple(const TzpProgramGlyphs& program, const TzpFontEncoding& encoding, bool symbolic) {
    TzpGlyphIds ids;
    ids.FGlyphCount = program.GlyphCount();
    for (std::uint32_t code = 0; code < ids.FSimple.size(); ++code) {
        const std::string_view name = encoding.GlyphNameOf(code);
        const auto byte = static_cast<std::uint8_t>(code);
        std::uint32_t glyph = 0;
        if (program.Kind() == TzpProgramKind::pkSfnt) {
            glyph = TrueTypeGlyph(program, name, byte, symbolic);
        } else {
            glyph = program.GlyphOfName(name);
            if (glyph == 0 && name.empty()) glyph = program.GlyphOfBuiltinCode(byte);
        }
        // Glyph ids past the program's glyph count or above 16 bits are stored as 0.
        ids.FSimple[code] = glyph < ids.FGlyphCount && glyph <= 0xFFFF ? static_cast<std::uint16_t>(glyph) : 0;
    }
    return ids;
}

TzpGlyphIds TzpGlyphIds::Composite(const TzpProgramGlyphs& program, const std::vector<std::uint8_t>& cidToGid) {
    TzpGlyphIds ids;
    ids.FComposite = true;
    ids.FGlyphCount = std::min<std::uint32_t>(program.GlyphCount(), 0x10000);
    ids.FCidTable.reserve(cidToGid.size() / 2);
    // Bytes are read as big-endian pairs, so 0x01 0x02 gives glyph 258. A trailing odd byte is
    // ignored.
    for (std::size_t i = 0; i + 1 < cidToGid.size(); i += 2)
        ids.FCidTable.push_back(static_cast<std::uint16_t>((cidToGid[i] << 8) | cidToGid[i + 1]));
    return ids;
}

}  // namespace tolvane
