// Glyph names to Unicode. Text decoding asks this module for the characters
// of a glyph name taken from a font's /Differences array or from a base
// encoding, and for the characters of names the list does not hold but that
// spell their code point (uniXXXX, uXXXX[XX]) or join components with "_".
//
// The list is the built-in resource "ZPPDFGLYPH" (lines "name;HHHH", some
// with several blank-separated values, in increasing byte order of name).
// It is read once per process and is immutable afterwards, so every
// conversion shares it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

class TzpGlyphList {
public:
    // The built-in list, loaded on first use (empty when the resource is missing).
    static const TzpGlyphList& Instance();

    // A list from text in the resource's form (lines joined with CR LF or LF).
    explicit TzpGlyphList(std::string text);

    std::size_t Count() const { return FLines.size(); }
    std::string_view Line(std::size_t i) const { return FLines[i]; }

    // Binary search of the lines lo to hi (inclusive) in their stored order,
    // comparing names byte by byte: the value text after the ";" ("00C4",
    // "05D3 05B2"), or empty when the name is not found or the probed line
    // has no ";".
    std::string_view FindGlyphName(std::string_view name, std::ptrdiff_t lo, std::ptrdiff_t hi) const;
    // The same over the whole list.
    std::string_view FindGlyphName(std::string_view name) const;

    // The characters a glyph name stands for, as UTF-16; empty when unknown.
    //   - a list entry gives all its values ("dalethatafpatah" -> U+05D3 U+05B2);
    //   - "uni" followed by groups of four hexadecimal digits gives one
    //     character per group ("uni00410042" -> "AB");
    //   - "u" followed by four to six hexadecimal digits gives that code
    //     point (a surrogate pair above U+FFFF);
    //   - a suffix after the first "." is ignored ("a.sc" -> "a"), and
    //     components joined by "_" are converted one by one ("f_f_i").
    // A name is taken without its slash; "#xx" escapes are decoded first.
    std::u16string ToUnicode(std::string_view name) const;

private:
    std::u16string ComponentToUnicode(std::string_view component) const;

    std::string FText;
    std::vector<std::string_view> FLines;
};

// "#xx" escapes of a PDF name decoded ("Times#20New" -> "Times New");
// a "#" not followed by two hexadecimal digits stays as it is.
std::string DecodeNameEscapes(std::string_view name);

// Appends a code point as UTF-16 (a surrogate pair above U+FFFF); code
// points that are surrogates or beyond U+10FFFF are not appended.
void AppendUtf16(std::u16string& out, char32_t codePoint);

}  // namespace tolvane
