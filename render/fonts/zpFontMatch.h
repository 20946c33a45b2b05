// Choosing the face that draws a PDF font. The content-stream parser calls
// SelectFont for Tf; it finds the font record by resource name, resolves
// the record's family to an installed face (ResolveFaceName, through a
// TzpFaceResolver made once per page or conversion), sets the style and the
// font's own width table, and gives the parser's font state
// (TzpSelectedFont). MakeGPFont then makes the drawing-surface font.
//
// Face resolution (TzpFaceResolver::Resolve), for a family F:
//   1. unless the font is a Type3 font: an installed family whose name,
//      blanks removed, equals F with its blanks removed; the font then
//      counts as matched and as a TrueType font;
//   2. the table of PostScript names: Times-Roman, Times, TimesNewRomanPS
//      [MT] -> "Times New Roman" (matched, TrueType); Helvetica,
//      HelveticaNeue, ArialPS, ArialPSMT, ArialMT -> "Arial"; Courier,
//      CourierNewPS[MT] -> "Courier New"; SymbolPS, SymbolMT, SymbolPSMT ->
//      "Symbol"; ZapfDingbats -> "Wingdings 2";
//   3. otherwise "Wingdings 2" while a check box is drawn, else "Arial".
// A record whose embedded program was registered is drawn with the
// registered face (its own name), before all of these.
// The installed families of the platform include the Windows core families
// whose metric twins are installed (Arial, Times New Roman, Courier New)
// and the symbol stand-ins (Symbol, Wingdings 2), as on the system the
// documents were made on.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/fonts/zpPDFFontObject.h"
#include "render/fonts/zpSelectedFont.h"

namespace tolvane {

class TGPFont;
class TGPFontFamily;
class TzpFontService;

// A /BaseFont name taken apart.
struct TzpBaseFontName {
    std::string FullName;  // the name as written, with its slash
    std::string Name;      // after the subset prefix, with its slash
    std::string Family;    // before the first "," (else the first "-"), without slashes, "#xx" decoded
    bool Subset = false;   // the name has a "+"
    bool Bold = false;
    bool Italic = false;
};

// "/ABCDEF+Arial,BoldItalic" -> family "Arial", bold, italic, subset. Style
// words are looked for in the name after the prefix, without regard to
// case: Italic and Bold; BoldObl; Italic; Bold; Oblique. The family
// "Monotype Corsiva" (blanks or not) is italic and not bold.
TzpBaseFontName ParseBaseFont(std::string_view baseFont);

// The name the font's embedded program is known by: a subset's full name,
// else the family, each with every "+" and "/" removed
// ("/ABCDEF+Arial-BoldMT" -> "ABCDEFArial-BoldMT").
std::string FontFileStem(const TzpBaseFontName& name);

// The generic family a reader should fall back on for a font: monospace or
// serif when the descriptor's /Flags say so (FixedPitch 1, Serif 2) or the
// words of its family name do ("Courier", "Mono"; "Times", "Roman",
// "Serif" without "Sans"), else sans-serif. Producers often leave the
// flags' Serif bit unset.
TzpGenericFamily GenericFamilyOf(std::string_view family, std::optional<std::int64_t> flags);

// Drawing-surface style bits: 1 bold, 2 italic.
std::int32_t FontStyleOf(bool bold, bool italic);

struct TzpFaceResolution {
    std::string Face;
    bool Matched = false;        // the font counts as drawn by its own face
    bool BecomesTrueType = false;
};

class TzpFaceResolver {
public:
    // families: the installed families, in the order the platform lists them.
    explicit TzpFaceResolver(const std::vector<std::string>& families);
    // The families of the font service, with the Windows core families
    // whose metric twins it has and the symbol stand-ins.
    static TzpFaceResolver FromFontService(const TzpFontService& service);
    // Without asking the platform: the Windows core families (taken as
    // installed through their metric twins) and the symbol stand-ins.
    static TzpFaceResolver WithoutInstalledFonts();

    TzpFaceResolution Resolve(std::string_view family, std::string_view subtype, bool dingbatSubst) const;

private:
    std::unordered_map<std::string, std::string> FByCompactName;  // blanks removed -> family
};

struct TzpSelectOptions {
    // Form-field drawing of a check box: unknown fonts fall back to "Wingdings 2".
    bool DingbatSubst = false;
    // Records from this index on are searched first (the fonts of the form
    // XObject being run win over page fonts of the same name).
    std::size_t PreferFrom = 0;
};

// The font part of Tf (resource name, size; a negative size mirrors).
// Without a record of that name the font draws with the fallback face, a
// WinAnsi encoding and the built-in widths.
TzpSelectedFont SelectFont(const TzpPDFFontList& fonts, std::string_view resourceName, double size,
                           const TzpFaceResolver& resolver, const TzpSelectOptions& options = {});

// The drawing-surface family and font of a selection: the face by name
// (the font service draws registered programs, installed families and
// their substitutes), EmSize in points, the selection's style.
std::unique_ptr<TGPFontFamily> MakeGPFontFamily(const TzpSelectedFont& font);
std::unique_ptr<TGPFont> MakeGPFont(const TzpSelectedFont& font);

}  // namespace tolvane
