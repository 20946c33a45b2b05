// Accents drawn as glyphs of their own. TeX and other typesetters build an
// accented letter from the letter and a spacing accent (the acute U+00B4,
// the dieresis U+00A8, ...) placed over it, in the letter's string with a
// kern back, or in a string of its own raised over a capital. Plain text
// wants one character: each accent whose middle lies over a letter becomes
// the combining mark after that letter, and the pair its precomposed form
// where Unicode has one (NFC: "e" with U+0301 is "é"; a dotless i or j
// under a mark above takes its dot back, as TeX's \'{\i} means "í").
//
// An accent over a letter of its own string looks at the letters either
// side of it; an accent alone in its string looks at the strings whose
// baseline lies within 0.6 em of its own. Accents over nothing (a grave
// quoting code, a tilde in a path) stay as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/text/zpTextExtraction.h"

namespace tolvane {

// The combining mark of a spacing accent, or 0 for any other character.
char16_t CombiningMarkOf(char16_t accent);

// Composes every letter and the combining marks after it (NFC).
std::u16string ComposeText(std::u16string_view text);

// Combines the accents of a page's elements (content order) with the
// letters they are drawn over; an element left without text is removed.
// Elements whose characters' places are unknown (FTextSpans empty) or
// whose baseline is not horizontal keep their text.
void CombineDiacritics(std::vector<TzpPDFTextElement>& elements);

}  // namespace tolvane
