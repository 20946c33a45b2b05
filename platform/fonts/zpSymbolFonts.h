// Stand-ins for the two symbol faces documents ask for by name, "Wingdings 2"
// and "Symbol". Their text holds byte codes (0x20 to 0xFF, or the same codes
// in the private-use range U+F020 to U+F0FF that symbol fonts are addressed
// with); each code is mapped to a Unicode character of the same shape that
// the stand-in face (DejaVu Sans) has.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

enum class TzpSymbolSet : unsigned char { None, Wingdings2, Symbol };

// The symbol set a family name asks for (case-insensitive; a foundry suffix
// such as " [URW ]" is ignored). None for every other family.
TzpSymbolSet SymbolSetOfFamily(std::string_view family);

// The Unicode character the stand-in draws for a code; 0 when the code has
// no shape (control codes, undefined positions). Characters outside both
// code ranges are returned unchanged, so text already in Unicode still draws.
char32_t MapSymbolCode(TzpSymbolSet set, char32_t code);

// The whole text mapped (codes without a shape are dropped), as UTF-16.
std::u16string MapSymbolText(TzpSymbolSet set, std::u16string_view text);

}  // namespace tolvane
