/*
 * Turns a PDF font's /BaseFont name, descriptor flags and resource entry into the face and style
 * used for drawing. ParseBaseFont splits a name into subset flag, family and style.
 * TzpFaceResolver, built once from a list of installed families, maps a family to a face through
 * an exact compact-name match and then a fixed PostScript-name table. SelectFont combines the
 * record found for a Tf resource with that resolution, the encoding and a width table into a
 * TzpSelectedFont, which MakeGPFont turns into a drawing-surface font.
 */
#include "render/fonts/zpFontMatch.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/fonts/zpFontService.h"
#include "platform/fonts/zpSymbolFonts.h"
#include "platform/gdiplus/zpGPFont.h"
#include "render/fonts/zpGlyphList.h"

namespace tolvane {

namespace {

// Case-insensitive substring test in single-byte terms; an empty word is always found.
bool ContainsNoCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(text[i + k])) ==
                   std::tolower(static_cast<unsigned char>(word[k]));
        if (same) return true;
    }
    return false;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != ' ') out.push_back(c);
    }
    return out;
}

std::string WithoutChars(std::string_view text, std::string_view drop) {
    std::string out;
    for (const char c : text) {
        if (drop.find(c) == std::string_view::npos) out.push_back(c);
    }
    return out;
}

// Matched marks rows whose face counts as the font's own and turns the font into TrueType.
struct TzpFaceRow {
    std::string_view Name;
    std::string_view Face;
    bool Matched;
};

// The PostScript names of the common faces.
constexpr std::array kFaceTable = {
    TzpFaceRow{"Times-Roman", "Times New Roman", true},
    TzpFaceRow{"Times", "Times New Roman", true},
    TzpFaceRow{"Helvetica", "Arial", false},
    TzpFaceRow{"HelveticaNeue", "Arial", false},
    TzpFaceRow{"Courier", "Courier New", false},
    TzpFaceRow{"TimesNewRomanPS", "Times New Roman", true},
    TzpFaceRow{"TimesNewRomanPSMT", "Times New Roman", true},
    TzpFaceRow{"CourierNewPS", "Courier New", false},
    TzpFaceRow{"CourierNewPSMT", "Courier New", false},
    TzpFaceRow{"SymbolPS", "Symbol", false},
    TzpFaceRow{"SymbolMT", "Symbol", false},
    TzpFaceRow{"SymbolPSMT", "Symbol", false},
    TzpFaceRow{"ArialPS", "Arial", false},
    TzpFaceRow{"ArialPSMT", "Arial", false},
    TzpFaceRow{"ArialMT", "Arial", false},
    TzpFaceRow{"ZapfDingbats", "Wingdings 2", false},
};

// Windows families the platform draws with metric twins, and the symbol stand-ins.
constexpr std::string_view kCoreFamilies[] = {"Arial", "Times New Roman", "Courier New"};
constexpr std::string_view kStandIns[] = {"Symbol", "Wingdings 2"};

// One default-constructed encoding is shared by every selection whose record has none.
const std::shared_ptr<const TzpFontEncoding>& DefaultEncoding() {
    static const auto encoding = std::make_shared<const TzpFontEncoding>();
    return encoding;
}

}  // namespace

TzpBaseFontName ParseBaseFont(std::string_view baseFont) {
    TzpBaseFontName result;
    result.FullName = std::string(baseFont);
    std::string_view n = baseFont;
    // Everything up to and including the first "+" is the subset tag. Without one, n keeps its
    // leading slash, which the family loses below.
    if (const std::size_t plus = n.find('+'); plus != std::string_view::npos) {
        result.Subset = true;
        n.remove_prefix(plus + 1);
    }
    result.Name = std::string(n);
    std::string_view family = n;
    // A comma is looked for before a hyphen: "Times-Roman,Bold" gives the family "Times-Roman",
    // not "Times".
    if (const std::size_t comma = family.find(','); comma != std::string_view::npos) {
        family = family.substr(0, comma);
    } else if (const std::size_t hyphen = family.find('-'); hyphen != std::string_view::npos) {
        family = family.substr(0, hyphen);
    }
    result.Family = DecodeNameEscapes(WithoutChars(family, "/"));

    const bool italic = ContainsNoCase(n, "Italic");
    const bool bold = ContainsNoCase(n, "Bold");
    // The order matters. "BoldOblique" contains Bold but not Italic, so it reaches the BoldObl
    // test and becomes bold italic. A plain "Oblique" counts only when neither Bold nor Italic is
    // present.
    if (italic && bold) {
        result.Bold = result.Italic = true;
    } else if (ContainsNoCase(n, "BoldObl")) {
        result.Bold = result.Italic = true;
    } else if (italic) {
        result.Italic = true;
    } else if (bold) {
        result.Bold = true;
    } else if (ContainsNoCase(n, "Oblique")) {
        result.Italic = true;
    }
    // Corsiva overrides whatever the style words said, with blanks in the family ignored.
    if (WithoutBlanks(result.Family) == "MonotypeCorsiva") {
        result.Italic = true;
        result.Bold = false;
    }
    return result;
}

TzpGenericFamily GenericFamilyOf(std::string_view family, std::optional<std::int64_t> flags) {
    // Bit values of the descriptor's /Flags. Absent flags count as 0, so only the name words
    // decide.
    constexpr std::int64_t kFixedPitch = 1, kSerif = 2;
    const std::int64_t set = flags.value_or(0);
    const auto named = [family](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(), [family](std::string_view w) { return ContainsNoCase(family, w); });
    };
    // Monospace is tested first, so "Foo Sans Mono" is monospace. The Sans test then keeps "Foo
    // Sans Serif" out of serif unless the Serif flag is set.
    if ((set & kFixedPitch) || named({"Courier", "Mono", "Typewriter"})) return TzpGenericFamily::gfMonospace;
    if ((set & kSerif) || (!named({"Sans"}) && named({"Times", "Roman", "Serif", "Georgia", "Garamond", "Palatino"})))
        return TzpGenericFamily::gfSerif;
    return TzpGenericFamily::gfSans;
}

std::string FontFileStem(const TzpBaseFontName& name) {
    return WithoutChars(name.Subset ? std::string_view(name.FullName) : std::string_view(name.Family), "+/");
}

std::int32_t FontStyleOf(bool bold, bool italic) {
    return (bold ? FontStyleBold : FontStyleRegular) | (italic ? FontStyleItalic : FontStyleRegular);
}

// ---- Faces ----

TzpFaceResolver::TzpFaceResolver(const std::vector<std::string>& families) {
    // emplace keeps the first family when two differ only in blanks, so the order of the given
    // list decides.
    for (const std::string& family : families) FByCompactName.emplace(WithoutBlanks(family), family);
}

TzpFaceResolver TzpFaceResolver::FromFontService(const TzpFontService& service) {
    std::vector<std::string> families = service.InstalledFamilies();
    for (const std::string_view core : kCoreFamilies) {
        const std::string_view twin = TzpFontService::MetricTwinOf(core);
        if (!twin.empty() && service.HasFamily(twin)) families.emplace_back(core);
    }
    for (const std::string_view standIn : kStandIns) families.emplace_back(standIn);
    return TzpFaceResolver(families);
}

TzpFaceResolver TzpFaceResolver::WithoutInstalledFonts() {
    std::vector<std::string> families(std::begin(kCoreFamilies), std::end(kCoreFamilies));
    families.insert(families.end(), std::begin(kStandIns), std::end(kStandIns));
    return TzpFaceResolver(families);
}

TzpFaceResolution TzpFaceResolver::Resolve(std::string_view family, std::string_view subtype,
                                           bool dingbatSubst) const {
    TzpFaceResolution result;
    std::string candidate(family);
    bool found = false;
    // Type3 fonts skip the installed match but still reach the table below with their family
    // unchanged.
    if (subtype != "/Type3" && !family.empty()) {
        if (const auto it = FByCompactName.find(WithoutBlanks(family)); it != FByCompactName.end()) {
            candidate = it->second;
            result.Face = it->second;
            result.Matched = true;
            result.BecomesTrueType = true;
            found = true;
        }
    }
    // The table is checked against the installed match too, so an installed family spelled like a
    // table name, such as "Times", is still drawn by its table face.
    for (const TzpFaceRow& row : kFaceTable) {
        if (row.Name == candidate) {
            result.Face = std::string(row.Face);
            if (row.Matched) {
                result.Matched = true;
                result.BecomesTrueType = true;
            }
            found = true;
            break;
        }
    }
    // A family found nowhere falls back here, with Matched and BecomesTrueType left false.
    if (!found) result.Face = dingbatSubst ? "Wingdings 2" : "Arial";
    return result;
}

// ---- Tf ----

TzpSelectedFont SelectFont(const TzpPDFFontList& fonts, std::string_view resourceName, double size,
                           const TzpFaceResolver& resolver, const TzpSelectOptions& options) {
    TzpSelectedFont font;
    // A negative Tf size mirrors the text and the em size stays positive: -12 gives mirrored at 12
    // points.
    font.Mirrored = size < 0;
    font.EmSize = size < 0 ? -size : size;
    font.FontResource = std::string(resourceName);
    // PreferFrom lets a form XObject's fonts win over page fonts of the same resource name.
    font.Record = fonts.Find(resourceName, options.PreferFrom);
    const TzpPDFFontObject* record = font.Record.get();
    bool bold = false;
    bool italic = false;
    if (record) {
        font.FirstChar = record->FFirstChar;
        font.FontSubtype = record->FSubtype;
        font.FaceMatched = record->FInstalled;
        font.SubsetEmbedded = record->FEmbedding == TzpFontEmbedding::feSubset;
        font.FontFamilyName = record->FFamilyName;
        font.MissingWidth = record->FMissingWidth;
        font.Encoding = record->FEncoding;
        bold = record->FBold;
        italic = record->FItalic;
    }
    if (!font.Encoding) font.Encoding = DefaultEncoding();

    // A record with a registered program is drawn by its registered face as TrueType, and glyph-id
    // drawing takes precedence over drawing by codes.
    if (record && record->FInstalled) {
        font.FaceName = record->FInstalledName;
        font.FontSubtype = "/TrueType";
        font.GlyphIds = record->FGlyphIds;
        font.DrawCodes = !font.GlyphIds && record->FDrawCodes;
        font.DrawCodeBase = record->FDrawCodeBase;
    } else {
        const TzpFaceResolution face = resolver.Resolve(font.FontFamilyName, font.FontSubtype, options.DingbatSubst);
        font.FaceName = face.Face;
        if (face.Matched) font.FaceMatched = true;
        if (face.BecomesTrueType) font.FontSubtype = "/TrueType";
        // The Symbol stand-in is addressed by the Symbol encoding's own codes.
        font.DrawCodes = SymbolSetOfFamily(font.FaceName) == TzpSymbolSet::Symbol &&
                         font.Encoding->Builtin() == TzpBuiltinEncoding::Symbol;
    }

    // Monotype Corsiva always draws italic, while Bold and Italic still report the record's own
    // flags.
    if (font.FaceName == "Monotype Corsiva") {
        font.Style = FontStyleItalic;
        font.Bold = bold;
        font.Italic = italic;
    } else {
        font.Bold = bold;
        font.Italic = italic;
        font.Style = FontStyleOf(bold, italic);
    }

    // CID widths are taken first. With neither kind of width, Widths stays default-constructed.
    if (record && record->FCidWidths) {
        font.Widths = TzpWidthTable::FromCid(record->FCidWidths.get(), record->FDefaultWidth);
    } else if (record && !record->FWidths.empty()) {
        font.Widths = TzpWidthTable::FromFont(record->FFirstChar, record->FWidths, record->FMissingWidth);
    }
    return font;
}

std::unique_ptr<TGPFontFamily> MakeGPFontFamily(const TzpSelectedFont& font) {
    return std::make_unique<TGPFontFamily>(std::string_view(font.FaceName));
}

std::unique_ptr<TGPFont> MakeGPFont(const TzpSelectedFont& font) {
    const auto family = MakeGPFontFamily(font);
    return std::make_unique<TGPFont>(family.get(), static_cast<float>(font.EmSize), font.Style, UnitPoint);
}

}  // namespace tolvane
