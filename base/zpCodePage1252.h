// Windows-1252, the ANSI code page of this platform: the text of PDF strings
// that are not UTF-16 (AnsiToWide, WideToAnsi) and of the metafile text
// records that carry bytes (EMR_EXTTEXTOUTA, the Windows metafile's text
// records).
#pragma once

#include <cstdint>
#include <optional>

namespace tolvane {

// The character of a byte; the five bytes the code page leaves undefined
// stand for the C1 controls of the same value, as the platform's conversion
// has them.
char16_t Cp1252ToUnicode(std::uint8_t byte);
// The byte of a character, if the code page has it.
std::optional<std::uint8_t> UnicodeToCp1252(char16_t ch);

}  // namespace tolvane
