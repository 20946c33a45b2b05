// What the codes of a font's strings mean. SetupEncoding reads a font
// dictionary once into a TzpFontEncoding, a value object the font record
// keeps (zpPDFFontObject.h) and text decoding (zpTextDecode.h) asks:
//   - how the bytes of a string split into codes (one byte for simple
//     fonts; for composite fonts as the /Encoding CMap says: two bytes for
//     Identity-H/V and the Unicode CMaps, the code-space ranges of an
//     embedded CMap);
//   - the CID of a code (composite fonts);
//   - the text of a code, through these steps, the first that gives text:
//       simple fonts:    1. the /Differences glyph name, when the glyph list
//                           (or a uniXXXX / uXXXX name) knows it; a name it
//                           does not know ("g3", "a123") skips steps 3-4;
//                        2. the ToUnicode map;
//                        3. the font's built-in symbol encoding (Symbol,
//                           ZapfDingbats, when no base encoding is named);
//                        4. the built-in encoding of the embedded program
//                           (Type 1 or bare CFF, when no base encoding is
//                           named and /Differences has no name for the
//                           code): its glyph's name through the glyph
//                           list; a name the list does not know gives no
//                           text; codes the program leaves unused go on;
//                        5. the base encoding: WinAnsi widens the byte through
//                           Windows-1252; Standard, MacRoman and PDFDoc give
//                           the glyph of the Latin character set, through the
//                           glyph list;
//       composite fonts: 1. the ToUnicode map;
//                        2. a Unicode CMap (UniJIS-UCS2-H ...): the code itself;
//                        3. the character collection's CID-to-Unicode table;
//                        4. U+0001 for an unmapped code below 32 of a font
//                           with a known collection, else the code itself;
//   - the glyph name of a code of a simple font (for the built-in widths).
// Every simple font's 256 codes are mapped once, when the encoding is set
// up, so decoding a string is a table look-up per byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/fonts/zpCharCollections.h"
#include "render/fonts/zpCMap.h"
#include "render/fonts/zpFontProgramEncoding.h"
#include "render/fonts/zpToUnicode.h"

namespace tolvane {

class TzpCustomPDFDocument;
class TzpGlyphList;
class TzpPDFArrayObject;
class TzpPDFDictObject;
class TzpPDFObjectStore;

enum class TzpEncodingKind : std::uint8_t { ekWinAnsi, ekMacRoman, ekPDFDoc, ekStandard };

// A font's own encoding, used when the font names no base encoding.
enum class TzpBuiltinEncoding : std::uint8_t { None, Symbol, ZapfDingbats };

// "/WinAnsiEncoding" (with or without slash) -> ekWinAnsi ...; nothing for other names.
std::optional<TzpEncodingKind> EncodingKindOfName(std::string_view name);

// The glyph of a code in a base encoding (the Latin character set), empty when none.
std::string_view BaseEncodingGlyph(TzpEncodingKind kind, std::uint8_t code);
// The code of a glyph in a base encoding, 0 when the encoding has none.
std::uint8_t BaseEncodingCode(TzpEncodingKind kind, std::string_view glyph);
// The Unicode characters of the ZapfDingbats and Symbol encodings; 0 when undefined.
char16_t ZapfDingbatsToUnicode(std::uint8_t code);
char16_t SymbolToUnicode(std::uint8_t code);

// A /Differences array: glyph names by code.
class TzpDifferences {
public:
    TzpDifferences() { FIndex.fill(-1); }
    // Numbers set the running code, names take it and advance it; later
    // entries for the same code replace earlier ones; codes above 255 are
    // ignored. References are resolved through the store (may be null).
    TzpDifferences(const TzpPDFArrayObject& array, const TzpPDFObjectStore* store);

    bool Empty() const { return FNames.empty(); }
    // The glyph name of the low 8 bits of the code, with its slash ("/Adieresis"), or "-1".
    std::string FindDifferencesName(std::uint32_t code) const;
    // The name without slash ("#xx" decoded), empty when the code has none.
    std::string_view NameOf(std::uint8_t code) const {
        return FIndex[code] < 0 ? std::string_view() : std::string_view(FNames[static_cast<std::size_t>(FIndex[code])]);
    }

private:
    std::array<std::int16_t, 256> FIndex;  // into FNames, -1 for none
    std::vector<std::string> FNames;
};

// How a composite font reads codes and CIDs.
struct TzpCompositeEncoding {
    std::string CMapName;                 // the /Encoding name without slash, or the embedded CMap's name
    std::vector<TzpCodeRange> Codespaces; // empty: two-byte codes
    TzpCodeIntervals CidIntervals;        // embedded CMap: codes to CIDs
    std::vector<TzpCMapCidEntry> CidEntries;
    TzpCharCollection UnicodeCMap = TzpCharCollection::None;  // codes are Unicode (UniXX-UCS2)
    bool Identity = true;                 // CID = code
};

class TzpFontEncoding {
public:
    // WinAnsi, one-byte codes, no map: the encoding of a font the content
    // names but no resource defines.
    TzpFontEncoding();

    // ---- State as read from the font ----
    TzpEncodingKind Kind() const { return FKind; }
    // The /Encoding named one of the four base encodings (or none at all).
    bool KindNamed() const { return FKindNamed; }
    TzpBuiltinEncoding Builtin() const { return FBuiltin; }
    bool HasDifferences() const { return !FDifferences.Empty(); }
    const TzpDifferences& Differences() const { return FDifferences; }
    const TzpToUnicodeMap& ToUnicode() const { return *FToUnicode; }
    bool Composite() const { return FComposite != nullptr; }
    const TzpCompositeEncoding* CompositeEncoding() const { return FComposite.get(); }
    TzpCharCollection Collection() const { return FCollection; }
    // The glyph names of the embedded program's own encoding; null when
    // the font names a base encoding or its program has no encoding.
    const TzpProgramGlyphNames* ProgramEncoding() const { return FProgramNames.get(); }
    // Codes are two bytes long (composite fonts with two-byte code spaces).
    bool TwoByteCodes() const;

    // ---- Decoding ----
    // The code at pos of a string's bytes.
    TzpReadCode ReadCode(std::string_view bytes, std::size_t pos) const;
    // The CID of a code (the code itself for simple fonts and Identity).
    std::uint32_t CidOf(std::uint32_t code) const;
    // Appends the text of a code (see the steps above); may append nothing.
    void AppendText(std::uint32_t code, std::u16string& out) const;
    std::u16string TextOf(std::uint32_t code) const;
    // The glyph name of a code of a simple font: the /Differences name, else
    // the embedded program's name, else the base encoding's glyph; empty for
    // composite fonts and unknown codes.
    std::string_view GlyphNameOf(std::uint32_t code) const;

private:
    friend class TzpEncodingBuilder;
    void MapSimpleCodes();
    std::u16string SimpleCodeText(std::uint8_t code, const TzpGlyphList& glyphs) const;
    void CompositeText(std::uint32_t code, std::u16string& out) const;

    TzpEncodingKind FKind = TzpEncodingKind::ekWinAnsi;
    bool FKindNamed = false;
    TzpBuiltinEncoding FBuiltin = TzpBuiltinEncoding::None;
    TzpDifferences FDifferences;
    std::shared_ptr<const TzpProgramGlyphNames> FProgramNames;
    std::shared_ptr<const TzpToUnicodeMap> FToUnicode;
    std::shared_ptr<const TzpCompositeEncoding> FComposite;
    TzpCharCollection FCollection = TzpCharCollection::None;
    // Simple fonts: the text of every code, code c being FSimpleText[FSimpleStart[c] .. FSimpleStart[c + 1]).
    std::u16string FSimpleText;
    std::array<std::uint16_t, 257> FSimpleStart{};
};

// The encoding of a font dictionary (a Type0 font when its /Subtype is
// /Type0): /Encoding (name or dictionary with /BaseEncoding and
// /Differences; for Type0 a CMap name or an embedded CMap stream),
// /ToUnicode, and for Type0 the first descendant's /CIDSystemInfo.
// `baseFontFamily` (the family parsed from /BaseFont) tells the Symbol and
// ZapfDingbats fonts, whose own encodings apply when no base encoding is
// named. A simple font (not Type3) that names no base encoding takes the
// built-in encoding of the Type 1 or CFF program its /FontDescriptor
// embeds. Streams are decoded through the document; objects the store does
// not hold and streams that cannot be decoded are treated as absent.
std::shared_ptr<const TzpFontEncoding> SetupEncoding(TzpCustomPDFDocument& document, const TzpPDFDictObject& font,
                                                     std::string_view baseFontFamily);

}  // namespace tolvane
