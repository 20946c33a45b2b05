// Where the characters of a shown string go. The text operators (Tj, TJ,
// ') draw a string at the origin of the text space and then move the text
// position past it; PlaceText works out both from the decoded operand
// (zpTextDecode.h), the font's widths, the em size and the spacing:
//
//   run mode (one draw, as a whole):
//       advance of a glyph = width / 1000 * size + Tc (+ Tw for a blank)
//   glyph mode (TJ, or Tc or Tw set, when the font's widths allow it):
//       advance of a glyph = (width - TJ number after it) / 1000 * size
//                            + Tc (+ Tw for a blank); a width of 0 counts
//                            as 744 (except in a font drawn from its own
//                            program, whose zero widths are true ones); a
//                            TJ number before the first glyph moves the
//                            string's start
//
// Either way the string is drawn in one go with the advance of every
// character given, so the glyphs land where the PDF's widths put them
// whatever the drawing face's own widths are.
//
// Also here: the check-box caption substitution of widget appearances
// (ZapfDingbats captions drawn as "Wingdings 2" symbols).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/content/zpGraphicalState.h"
#include "render/fonts/zpSelectedFont.h"
#include "render/text/zpTextDecode.h"

namespace tolvane {

class TzpPDFDictObject;
enum class TzpContentOp : std::uint8_t;

// One string placed in text space (units of the text matrix, before the
// horizontal scaling that the world transform carries).
struct TzpTextRun {
    std::u16string Text;           // the characters to draw
    std::vector<double> Advances;  // after each UTF-16 unit of Text
    double Lead = 0;               // from the text position to the first character
    double Advance = 0;            // from the text position to the start of the next string
    // When the characters drawn are the font's codes: the Unicode text of
    // each drawn unit (empty where none is known); otherwise empty, the
    // drawn text being the Unicode text.
    std::vector<std::u16string> Unicode;
    // Text holds glyph indices of the font's registered program.
    bool GlyphIndices = false;
    // With textSpans asked for: where the glyph of each UTF-16 unit of the
    // decoded text starts, from the text position, and its width (the
    // characters of one glyph share them). Text extraction places accents
    // by them.
    std::vector<TzpTextSpan> TextSpans;
    // With textSpans: how far the PDF moves the text position past the
    // string, TJ numbers included also where the run is drawn as a whole.
    double TextAdvance = 0;
};

enum class TzpShowMode : std::uint8_t { smRun, smGlyphs };

// Glyph mode for TJ, or with character or word spacing set, when the
// width choice allows glyphs one by one (PrepareWidths' result).
TzpShowMode ChooseShowMode(TzpContentOp op, const TzpTextSpacing& spacing, bool perGlyph);

// The run of a decoded string. The characters drawn are the glyphs'
// Unicode text (control characters as blanks), or one character per glyph
// (DrawCodeBase + code) when the font draws its codes or drawBytes asks for
// the bytes themselves (a symbol font addressed by its codes). A font with
// glyph ids draws one glyph index per code instead (GlyphIndices), none
// for a code without a glyph. A glyph of
// several characters shares its advance between them; a glyph drawn as
// nothing passes its advance on.
TzpTextRun PlaceText(const TzpSelectedFont& font, const TzpDecodedText& text, double emSize,
                     const TzpTextSpacing& spacing, TzpShowMode mode, bool drawBytes = false,
                     bool textSpans = false);

// ---- Faces that lack the characters ----
// A face (with the faces it falls back on) that cannot draw most of a
// text's characters, such as an embedded program without a Unicode map or
// a face without the script, gives the first installed family that has the
// characters it lacks; none when the face draws the text (or no family has
// them). style: 1 bold, 2 italic.
std::optional<std::string> CoveringFamily(std::string_view face, std::int32_t style, std::u16string_view text);

// ---- Check symbols ----
// The "Wingdings 2" byte drawn for a ZapfDingbats check-box caption
// character: 4 check, l bullet, 8 cross, u diamond, n square, H star.
std::optional<unsigned char> CheckSymbolByte(char caption);
// A show operand that is exactly one of the captions in parentheses, "(4)"
// ..., becomes its symbol byte in parentheses; any other token gives none.
std::optional<std::string> SubstituteDingbats(std::string_view token);

// ---- The parser's text-showing state ----
// What Tf chose and where the stream's font records are. A form XObject's
// parser starts with a copy of its invoker's font.
struct TzpTextShowState {
    std::optional<TzpSelectedFont> Font;
    bool DingbatSubst = false;
    // The stream's /Font dictionary, read into the document's records at
    // the stream's first Tf.
    const TzpPDFDictObject* StreamFonts = nullptr;
    bool FontsLoaded = false;
    std::size_t FontsStart = 0;  // records before the stream's own: the list is cut back to it at the end
    std::size_t PreferFrom = 0;  // the first of the stream's own records
};

}  // namespace tolvane
