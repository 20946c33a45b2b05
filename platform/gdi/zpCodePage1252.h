// Windows-1252, the ANSI code page of this platform, for the text records
// that carry bytes (EMR_EXTTEXTOUTA, the Windows metafile's text records).
#pragma once

#include <cstdint>
#include <optional>

namespace tolvane {

char16_t Cp1252ToUnicode(std::uint8_t byte);
// The byte of a character, if the code page has it.
std::optional<std::uint8_t> UnicodeToCp1252(char16_t ch);

}  // namespace tolvane
