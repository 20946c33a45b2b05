// Font records: one per entry of a /Font resource dictionary, made by
// TzpFontResources::LoadPageFonts (zpFontResources.h) and found again by
// resource name when a content stream selects a font (SelectFont,
// zpFontMatch.h). A record holds what the text-showing code needs of the
// font: the family and style parsed from /BaseFont, the width tables, the
// encoding (a shared, immutable TzpFontEncoding) and whether the font's
// embedded program was registered, under which name.
//
// Records are immutable once loaded and shared (std::shared_ptr), so a
// selected font keeps its record alive while the list is emptied.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/zpPortableTextComment.h"
#include "render/fonts/zpFontWidths.h"
#include "render/fonts/zpGlyphIds.h"
#include "render/fonts/zpPDFEncoding.h"
#include "render/fonts/zpType3Font.h"

namespace tolvane {

enum class TzpFontEmbedding : std::uint8_t { feNone, feFull, feSubset };

// The font program the descriptor names.
enum class TzpFontProgram : std::uint8_t {
    fpNone,
    fpType1,     // /FontFile
    fpTrueType,  // /FontFile2
    fpCFF,       // /FontFile3 /Type1C or /CIDFontType0C
    fpOpenType,  // /FontFile3 /OpenType
    fpOther,     // /FontFile3 of another subtype
};

// The largest /Widths array kept for a simple font (codes are one byte).
inline constexpr std::size_t kMaxSimpleWidths = 256;

struct TzpPDFFontObject {
    std::int32_t FLastChar = 255;          // /LastChar
    std::int32_t FFirstChar = 32;          // /FirstChar: code of FWidths[0]
    std::string FFamilyName;               // family parsed from /BaseFont
    std::string FResourceName;             // the resource key, with its slash
    std::string FSubtype;                  // "/Type1", "/TrueType", "/Type0", "/Type3" ...
    bool FBold = false;
    bool FItalic = false;
    TzpFontEmbedding FEmbedding = TzpFontEmbedding::feNone;
    bool FInstalled = false;               // the embedded program was registered
    std::string FInstalledName;            // the name it was registered under
    std::int32_t FMissingWidth = 0;        // /MissingWidth of the descriptor
    std::int32_t FFirstCID = 0;            // first number of the descendant's /W
    std::vector<std::int32_t> FWidths;     // /Widths of a simple font, from FFirstChar

    // ---- Beyond the basic record ----
    std::string FBaseFont;                 // /BaseFont as written, with its slash
    bool FSubset = false;                  // /BaseFont carries a subset prefix ("ABCDEF+")
    std::shared_ptr<const TzpCidWidths> FCidWidths;  // the descendant's /W (null without)
    std::int32_t FDefaultWidth = 1000;     // the descendant's /DW
    TzpFontProgram FProgram = TzpFontProgram::fpNone;
    // The embedded program maps the font's codes rather than Unicode (as
    // subsets often do): draw the codes (plus FDrawCodeBase) with its face.
    bool FDrawCodes = false;
    char16_t FDrawCodeBase = 0;            // 0, or 0xF000 for a symbol cmap
    // Which glyph of the registered program each code draws; null when the
    // program's glyphs are not known (the text is then drawn as characters).
    std::shared_ptr<const TzpGlyphIds> FGlyphIds;
    // The widths came from the program's own advances (the font has no /Widths).
    bool FProgramWidths = false;
    // For metafiles read elsewhere: the installed family that draws the
    // font like its program (empty when none does) and the generic family.
    std::string FPortableFamily;
    TzpGenericFamily FPortableGeneric = TzpGenericFamily::gfSans;
    std::shared_ptr<const TzpFontEncoding> FEncoding;  // never null in a loaded record
    // A Type 3 font's glyph procedures (null for other fonts); shared by
    // the copies of the record, which keeps its decoded procedures.
    std::shared_ptr<TzpType3Font> FType3;

    bool IsType0() const { return FSubtype == "/Type0"; }
};

using TzpPDFFontPtr = std::shared_ptr<const TzpPDFFontObject>;

// The fonts of a page in loading order: the page's own first, then those of
// the form XObjects and widgets it runs.
class TzpPDFFontList {
public:
    void Add(TzpPDFFontPtr record) { FRecords.push_back(std::move(record)); }
    void Clear() { FRecords.clear(); }
    // Drops the records from index `count` on (those a form XObject added).
    void Truncate(std::size_t count) {
        if (count < FRecords.size()) FRecords.erase(FRecords.begin() + static_cast<std::ptrdiff_t>(count), FRecords.end());
    }
    std::size_t Count() const { return FRecords.size(); }
    const TzpPDFFontPtr& Item(std::size_t i) const { return FRecords[i]; }

    // The first record of that resource name from index `from` on, else
    // the first of the whole list; null when none has it.
    TzpPDFFontPtr Find(std::string_view resourceName, std::size_t from = 0) const;

private:
    std::vector<TzpPDFFontPtr> FRecords;
};

}  // namespace tolvane
