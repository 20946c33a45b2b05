// Glyph widths of fonts, in thousandths of the text-space unit. The font
// loader reads a composite font's /W array with ParseCidWidths; before each
// text-showing operator PrepareWidths chooses the table that advances the
// text (the font's own /Widths or /W, or a built-in table of the standard
// fonts); text decoding (zpTextDecode.h) asks the chosen TzpWidthTable for
// the width of every code it reads.
//
// Look-ups:
//   - own /Widths of a simple font: entry code - FirstChar for codes from
//     FirstChar on, /MissingWidth outside the array (codes below FirstChar
//     included);
//   - /W of a composite font: the width of the CID when an entry names it,
//     else /DW (1000 when absent);
//   - built-in tables: by glyph. The Helvetica and Times tables list the
//     glyphs of StandardEncoding by code (32 to 126, then 161 on), so a
//     glyph with a StandardEncoding code finds its entry; an accented
//     letter takes the width of its base letter (as in these fonts); any
//     other code reads entry code - 32. Symbol is indexed by its own codes
//     (32 to 126, 160 to 254); Courier is 600 everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "resources/zpBuiltinTables.h"

namespace tolvane {

class TzpFontEncoding;
class TzpPDFArrayObject;
class TzpPDFObjectStore;
struct TzpSelectedFont;

// CIDs run from 0 to 65535.
inline constexpr std::uint32_t kMaxCidWidthEntries = 65536;
// Width entries one /W array may write (ranges overlapping each other again
// and again cannot make the reading slow).
inline constexpr std::uint64_t kMaxCidWidthWrites = std::uint64_t{1} << 24;

struct TzpCidWidths {
    std::vector<std::int32_t> Widths;  // by CID from 0; 0 where no entry names the CID
    std::vector<bool> Named;           // by CID: an entry names it
    std::int32_t FirstCID = 0;         // the first number of /W
    bool Truncated = false;            // CIDs above 65535 or too many writes were dropped

    std::optional<std::int32_t> WidthOf(std::uint32_t cid) const {
        if (cid >= Widths.size() || !Named[cid]) return std::nullopt;
        return Widths[cid];
    }
};

// The entries "c [w1 ... wn]" and "cfirst clast w" of a /W array; later
// entries replace earlier ones for the same CID. Numbers may be reals
// (rounded) or references (resolved through the store, which may be null).
TzpCidWidths ParseCidWidths(const TzpPDFArrayObject& w, const TzpPDFObjectStore* store);

enum class TzpWidthSource : std::uint8_t { wsNone, wsFont, wsCid, wsBuiltin };

// The table that advances text. It borrows the font's arrays: keep the font
// record alive while the table is used (TzpSelectedFont holds it).
class TzpWidthTable {
public:
    TzpWidthTable() = default;
    static TzpWidthTable FromFont(std::int32_t firstChar, std::span<const std::int32_t> widths,
                                  std::int32_t missingWidth);
    static TzpWidthTable FromCid(const TzpCidWidths* widths, std::int32_t defaultWidth);
    static TzpWidthTable FromBuiltin(TzpBuiltinWidths table, std::int32_t missingWidth);

    TzpWidthSource Source() const { return FSource; }
    bool Empty() const { return FSource == TzpWidthSource::wsNone; }
    std::optional<TzpBuiltinWidths> Builtin() const {
        return FSource == TzpWidthSource::wsBuiltin ? std::optional(FBuiltin) : std::nullopt;
    }
    // The entries of the table (own /Widths, the CID table or the built-in table).
    std::span<const std::int32_t> Entries() const;

    // The width of a code. cid is used by /W tables, the glyph name (may be
    // empty) by the built-in tables.
    std::int32_t WidthOf(std::uint32_t code, std::uint32_t cid, std::string_view glyph) const;

private:
    TzpWidthSource FSource = TzpWidthSource::wsNone;
    std::int32_t FFirstChar = 0;
    std::int32_t FMissing = 0;
    std::span<const std::int32_t> FWidths;
    const TzpCidWidths* FCid = nullptr;
    TzpBuiltinWidths FBuiltin = TzpBuiltinWidths::bwHelvetica;
};

// The entry of a glyph in the Helvetica and Times tables, or nothing.
std::optional<std::size_t> CoreWidthIndex(std::string_view glyph);

// The built-in table for a family and style: Helvetica, HelveticaNeue,
// Arial... and any other family: the Helvetica tables; Times, Times-Roman,
// TimesNewRoman[PS[MT]]: Times; Courier, CourierNew[PS[MT]]: Courier;
// Symbol, SymbolMT, SymbolPS, SymbolPSMT: Symbol.
TzpBuiltinWidths StandardWidthsFor(std::string_view family, bool bold, bool italic);
// The Helvetica table of a style.
TzpBuiltinWidths FallbackWidthsFor(bool bold, bool italic);

// ---- The width choice of the text-showing operators ----
// Replace the active table by the family's built-in table, or the
// Helvetica table of the style; nothing changes when it is already active.
void LoadStandardWidths(TzpSelectedFont& font);
void LoadFallbackWidths(TzpSelectedFont& font);
// Chooses the table before a show, after its operand was decoded: the
// font's own /Widths or /W when it has them, else a built-in table (the
// Helvetica one for a subset font whose program could not be used, else the
// family's). The result says whether the glyphs may be placed one by one:
// true when a built-in table was loaded, else false only when the decoded
// operand went through /Differences over a WinAnsi base.
bool PrepareWidths(TzpSelectedFont& font, bool differencesApplied);

}  // namespace tolvane
