// The font state of a content-stream parser after Tf: what SelectFont
// (zpFontMatch.h) chose for a font resource, PrepareWidths (zpFontWidths.h)
// adjusts before each show, and text decoding (zpTextDecode.h) reads.
// The text-showing code makes its drawing font from FaceName, Style and
// EmSize (see MakeGPFont in zpFontMatch.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/fonts/zpFontWidths.h"
#include "render/fonts/zpPDFEncoding.h"
#include "render/fonts/zpPDFFontObject.h"

namespace tolvane {

struct TzpSelectedFont {
    TzpPDFFontPtr Record;                              // null when no record has the resource name
    std::shared_ptr<const TzpFontEncoding> Encoding;  // never null after SelectFont
    std::string FontResource;                          // the name given to Tf
    std::string FontSubtype;                           // the record's; "/TrueType" once a face matched
    std::string FontFamilyName;                        // the record's family
    std::string FaceName;                              // the face that draws the text
    std::int32_t FirstChar = 32;
    std::int32_t MissingWidth = 0;
    bool SubsetEmbedded = false;                       // the record's program is a subset
    bool FaceMatched = false;                          // an installed or registered face draws the font
    bool Bold = false;
    bool Italic = false;
    bool Mirrored = false;                             // Tf had a negative size
    std::int32_t Style = 0;                            // drawing-surface style: 1 bold, 2 italic
    double EmSize = 0;                                 // the size given to Tf, made positive
    TzpWidthTable Widths;                              // the table that advances text
    // Draw the codes rather than the Unicode text: the face's program maps
    // the font's codes (a registered subset, or the Symbol stand-in of a
    // Symbol-encoded font). The drawn character is DrawCodeBase + code.
    bool DrawCodes = false;
    char16_t DrawCodeBase = 0;
    // The face is the font's registered program and each code draws the
    // glyph this map gives (zpGlyphIds.h); null when drawn as characters.
    std::shared_ptr<const TzpGlyphIds> GlyphIds;
};

}  // namespace tolvane
