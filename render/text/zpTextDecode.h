// The operands of the text-showing operators decoded into text, codes and
// widths. The content parser hands the operand token of Tj, ' or TJ (its
// bytes as the tokenizer read them: "(...)" with escapes still written,
// "<...>", or a whole "[...]" array) to ShowOperand, which decodes it with
// the selected font's encoding, lets PrepareWidths choose the width table
// and gives each glyph its width:
//
//   bool perGlyph = false;
//   TzpDecodedText shown = ShowOperand(font, token, perGlyph);
//   // shown.Text       the Unicode text (text extraction, drawing)
//   // shown.Glyphs[i]  code, CID, its part of Text, width, the TJ number
//   //                  after it, whether Tw applies
//   // shown.TJAdjust   one entry per character of Text (after it), entry 0
//   //                  before the first glyph
//   // DrawnText(font, shown): the characters to draw with font.FaceName
//
// Decoding follows the PDF string rules whatever the operand's form: a
// hexadecimal string gives the same codes as the literal string of the
// same bytes. Codes are one byte for simple fonts; for composite fonts as
// the font's CMap says (two bytes for Identity-H). A string of a simple
// font whose codes all map to nothing gives its bytes widened through
// Windows-1252 instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/fonts/zpPDFEncoding.h"
#include "render/fonts/zpSelectedFont.h"

namespace tolvane {

struct TzpShownGlyph {
    std::uint32_t Code = 0;
    std::uint8_t Bytes = 1;        // length of the code in the string
    std::uint32_t Cid = 0;         // composite fonts: the CID; simple fonts: the code
    std::uint32_t TextStart = 0;   // its characters in TzpDecodedText::Text
    std::uint32_t TextLength = 0;  // 0 when the code maps to nothing
    std::int32_t Width = 0;        // thousandths of text space (ApplyWidths)
    double AdjustAfter = 0;        // TJ number after this glyph, thousandths (to subtract from the advance)
    bool WordSpace = false;        // a one-byte code 32: word spacing applies
};

struct TzpDecodedText {
    std::u16string Text;
    std::vector<TzpShownGlyph> Glyphs;
    // Entry 0: the TJ number before the first string; entry i (from 1): the
    // number after the i-th character of Text, 0 where none follows.
    std::vector<double> TJAdjust;
    // A literal string went through /Differences over a WinAnsi base.
    bool DifferencesApplied = false;

    double LeadingAdjust() const { return TJAdjust.empty() ? 0.0 : TJAdjust.front(); }
};

// ---- Operand tokens ----
// The bytes of a literal string token "(...)": \n \r \t \b \f \( \) \\,
// octal \d, \dd, \ddd (the low 8 bits), a backslash before a line break
// joins the lines, a backslash before any other byte is dropped. A missing
// closing parenthesis ends the string at the end of the token.
std::string LiteralStringBytes(std::string_view token);
// The bytes of a hexadecimal string token "<...>": other bytes are skipped,
// an odd final digit is followed by 0.
std::string HexStringBytes(std::string_view token);

// By the token's first byte: "[" an array, "(" a literal string, "<" a
// hexadecimal string; anything else decodes to nothing. Widths are left 0.
TzpDecodedText DecodeShowOperand(const TzpFontEncoding& encoding, std::string_view token);
TzpDecodedText DecodeLiteralString(const TzpFontEncoding& encoding, std::string_view token);
TzpDecodedText DecodeHexString(const TzpFontEncoding& encoding, std::string_view token);
// [(AB) -120 (C)]: text "ABC", the number -120 after "B". Numbers between
// strings add up; a number before the first string is the leading entry.
TzpDecodedText DecodeShowArray(const TzpFontEncoding& encoding, std::string_view token);
// Appends the glyphs of a string's bytes (already unescaped).
void AppendStringBytes(const TzpFontEncoding& encoding, std::string_view bytes, bool literal, TzpDecodedText& out);

// The widths of the glyphs from the font's active table.
void ApplyWidths(const TzpSelectedFont& font, TzpDecodedText& text);
// DecodeShowOperand, PrepareWidths and ApplyWidths: what a show needs.
// perGlyph: the glyphs may be placed one by one (PrepareWidths' result).
TzpDecodedText ShowOperand(TzpSelectedFont& font, std::string_view token, bool& perGlyph);

// The text to draw with the selected face: the Unicode text, or, for a face
// addressed by the font's codes, one character DrawCodeBase + code per glyph.
std::u16string DrawnText(const TzpSelectedFont& font, const TzpDecodedText& text);

// The text of a literal string's bytes and of a single code.
std::u16string MapString(const TzpFontEncoding& encoding, std::string_view bytes);
std::u16string MapCode(const TzpFontEncoding& encoding, std::uint32_t code);

}  // namespace tolvane
