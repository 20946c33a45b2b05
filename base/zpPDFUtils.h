// Shared helpers of the PDF reader: number conversion independent of the
// locale, hexadecimal digits, the Windows-1252 code page, white space, the
// document-id counter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

using Bytes = std::vector<std::uint8_t>;

// Converts text with "." as the decimal separator whatever the locale.
// Raises EConvertError for a text that is not a number.
double StrToFloatDot(std::string_view text);
std::optional<double> TryStrToFloatDot(std::string_view text);

// Decimal integers with an optional sign. The Try forms give nothing on
// failure; StrToInt raises EConvertError with "'%s' is not a valid integer value".
std::optional<std::int32_t> TryStrToInt(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
std::int32_t StrToInt(std::string_view text);

// Hexadecimal digits to bytes: other bytes are skipped, digits pair up high
// digit first, an unpaired final digit counts as followed by "0".
std::string HexToBytes(std::string_view digits);
int HexDigitValue(unsigned char c);  // -1 for a non-digit

// Bytes of the platform ANSI code page (Windows-1252) to UTF-16 and back
// (base/zpCodePage1252.h has the code page byte by byte).
std::u16string AnsiToWide(std::string_view bytes);
// UTF-16 to Windows-1252 bytes, the reverse of AnsiToWide: a character the
// code page lacks (one surrogate pair counts as one character) becomes '?'.
std::string WideToAnsi(std::u16string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// A text string's bytes as text: big-endian UTF-16 after the bytes FE FF (an
// odd last byte dropped), anything else Windows-1252.
std::u16string TextStringToWide(std::string_view bytes);

// The hexadecimal text rules: "FEFF"-marked digits as big-endian UTF-16
// (at most 999 digits, "." stands for itself, inner "FEFF" groups skipped,
// ends before U+0000), other digits as ANSI bytes.
std::u16string HexTextToWide(std::string_view digits);

// The white-space bytes of PDF syntax: NUL, TAB, LF, FF, CR and SPACE. Content
// streams, CMaps, font programs and image data are read with these.
constexpr bool IsPDFWhiteSpace(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// The white space of the file's own syntax (objects, cross-reference
// sections, trailers): the same less form feed. The object reader has always
// taken form feed as an ordinary byte that stays part of a token, and files
// must keep reading as they did.
constexpr bool IsObjectWhiteSpace(unsigned char c) { return c != 12 && IsPDFWhiteSpace(c); }

// Draws the next document id from the process-wide counter (the first is 101).
std::int32_t NextDocumentId();

// Case-insensitive ASCII comparison.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace tolvane
