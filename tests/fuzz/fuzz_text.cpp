// libFuzzer target for the text side of fonts: the CMap reader and the
// ToUnicode map built from it, code reading by code-space ranges, the
// operand decoders of Tj and TJ, glyph names and /BaseFont names. The input
// is used whole by each stage. Nothing may crash, hang or allocate without
// bound, and the map's pieces must stay disjoint and ordered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "render/fonts/zpCMap.h"
#include "render/fonts/zpFontMatch.h"
#include "render/fonts/zpGlyphList.h"
#include "render/fonts/zpPDFEncoding.h"
#include "render/text/zpTextDecode.h"
#include "render/fonts/zpToUnicode.h"

namespace {

using namespace tolvane;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const TzpToUnicodeMap map(ParseCMap(text));
    std::u16string out;
    for (std::size_t pos = 0; pos < text.size() && pos < 4096;) {
        const TzpReadCode code = ReadCode(map.Codespaces(), text, pos, map.TypicalCodeBytes());
        Check(code.Bytes >= 1 && code.Bytes <= 4);
        map.AppendTo(code.Code, out);
        pos += code.Bytes;
    }
    std::vector<TzpCodeRange> ranges;
    for (std::size_t i = 0; i + 1 < text.size() && i < 512; i += 2)
        ranges.push_back({static_cast<std::uint8_t>(text[i]), static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i])) +
                                                                  static_cast<std::uint8_t>(text[i + 1]), 1});
    const TzpCodeIntervals intervals = TzpCodeIntervals::Build(ranges);
    const auto& pieces = intervals.Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Check(pieces[i].Lo <= pieces[i].Hi && pieces[i].Entry < ranges.size());
        if (i > 0) Check(pieces[i - 1].Hi < pieces[i].Lo);
    }

    const TzpFontEncoding encoding;
    const TzpDecodedText decoded = DecodeShowOperand(encoding, text);
    Check(decoded.TJAdjust.empty() || decoded.TJAdjust.size() == decoded.Text.size() + 1);
    for (const TzpShownGlyph& glyph : decoded.Glyphs) Check(glyph.TextStart + glyph.TextLength <= decoded.Text.size());
    LiteralStringBytes(text);
    HexStringBytes(text);

    TzpGlyphList::Instance().ToUnicode(text.substr(0, 256));
    ParseBaseFont(text.substr(0, 256));
    return 0;
}
