// The built-in encoding of an embedded font program: what the codes of a
// simple font mean when its /Encoding names no base encoding (no /Encoding
// at all, or a dictionary without /BaseEncoding). TeX and other producers
// embed Type 1 programs with their own encodings and write neither
// /Encoding nor /ToUnicode, so the program is the only source of the
// glyph names.
//
// Two kinds of program are read:
//   - Type 1 (/FontFile): the cleartext part before `eexec` (raw or in
//     PFB segments): `/Encoding StandardEncoding def`, or `/Encoding 256
//     array ... dup CODE /name put ... def`;
//   - bare CFF (/FontFile3 /Subtype /Type1C), not CID-keyed: the Top
//     DICT's Encoding (0 = Standard; a custom encoding of format 0 or 1
//     with its supplements), with glyph names from the charset.
// Every reader takes hostile bytes: a broken program gives no encoding.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

class TzpCustomPDFDocument;
class TzpPDFDictObject;

// Glyph names by code; an empty name for a code the program leaves unused
// (or maps to .notdef).
using TzpProgramGlyphNames = std::array<std::string, 256>;

// Bytes of a Type 1 program searched for the cleartext part: the encoding
// comes within the first few kilobytes; the rest is encrypted.
inline constexpr std::size_t kMaxType1Cleartext = std::size_t{1} << 20;

// The Standard encoding as glyph names.
TzpProgramGlyphNames StandardGlyphNames();

// The encodings of the programs; nothing when the program has none, names
// one this reader does not keep (Expert, ISOLatin1Encoding ...), maps no
// code to a glyph, or is broken.
std::optional<TzpProgramGlyphNames> Type1ProgramEncoding(std::string_view program);
std::optional<TzpProgramGlyphNames> CffProgramEncoding(std::string_view program);

// The encoding of the program a simple font's descriptor embeds: /FontFile
// (Type 1), else /FontFile3 of /Subtype /Type1C. Null when the descriptor
// embeds neither, the stream cannot be decoded or the program has no
// encoding. The stream is decoded through the document.
std::shared_ptr<const TzpProgramGlyphNames> EmbeddedProgramEncoding(TzpCustomPDFDocument& document,
                                                                    const TzpPDFDictObject& descriptor);

}  // namespace tolvane
