// Built-in tables of the font and encoding code: the glyph widths of the
// standard fonts and the Latin character set with its four encodings. The data
// is generated (zpBuiltinTables.cpp, by generate_tables.py).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tolvane {

// The width tables. All but Courier are the glyph widths of Adobe's core font
// metrics, in the order the metrics list them: the encoded glyphs by code from
// 32 (entries 0 to 94 are the codes 32 to 126), then the unencoded ones.
// Helvetica and Times have 315 entries, Symbol 190; Courier is 220 entries of
// 600. The oblique Helvetica tables equal the upright ones.
enum class TzpBuiltinWidths : std::uint8_t {
    bwHelvetica,
    bwHelveticaBold,
    bwHelveticaOblique,
    bwHelveticaBoldOblique,
    bwTimes,
    bwTimesBold,
    bwTimesItalic,
    bwTimesBoldItalic,
    bwSymbol,
    bwCourier,
};

// Widths in thousandths of the text-space unit.
std::span<const std::int32_t> BuiltinWidths(TzpBuiltinWidths table);

// The font name the table belongs to: "Helvetica", "Helvetica-Bold", ...,
// "Times-Roman", ..., "Symbol", "Courier".
std::string_view BuiltinWidthsName(TzpBuiltinWidths table);

// One glyph of the Latin character set and its code in each encoding; 0 where
// the encoding has no code for it.
struct TzpLatinCharRow {
    std::string_view Glyph;
    std::uint8_t Std;     // StandardEncoding
    std::uint8_t Mac;     // MacRomanEncoding
    std::uint8_t Win;     // WinAnsiEncoding
    std::uint8_t PDFDoc;  // PDFDocEncoding
};

// The 229 rows of the Latin character set, in byte order of glyph name; each
// glyph has at most one code per encoding.
std::span<const TzpLatinCharRow> LatinCharSet();

}  // namespace tolvane
