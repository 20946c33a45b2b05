// What drawing needs of a Type 3 font, whose glyphs are content streams:
// the glyph procedures of /CharProcs (found by the glyph name the font's
// encoding gives a code), /FontMatrix (glyph space to text space), the
// exact advances (/Widths through the font matrix) and /Resources. The
// content parser runs the procedures (zpContentParserType3.cpp).
//
// A procedure is decoded once for the whole conversion and kept, up to
// kMaxType3CachedBytes per font; beyond that it is decoded at each use.
// Records are shared between pages, so one object serves every page that
// shows the font.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/zpPDFUtils.h"
#include "pdf/zpDecodedStreamCache.h"

namespace tolvane {

class TzpCustomPDFDocument;
class TzpPDFDictObject;
class TzpPDFObjectStore;
class TzpPDFStreamObject;

// Decoded procedure bytes one Type 3 font keeps.
inline constexpr std::size_t kMaxType3CachedBytes = std::size_t{16} << 20;

class TzpType3Font {
public:
    // `font` is owned by the document's store and must outlive this object.
    TzpType3Font(const TzpPDFObjectStore& store, const TzpPDFDictObject& font);

    // /FontMatrix; [0.001 0 0 0.001 0 0] when it is missing, not six finite
    // numbers or cannot be inverted.
    const std::array<double, 6>& FontMatrix() const { return FMatrix; }
    // The font dictionary: its /Resources serve the procedures.
    const TzpPDFDictObject& FontDict() const { return FFont; }
    // The /Font entry of the font's /Resources (null without).
    const TzpPDFDictObject* ResourceFonts() const { return FResourceFonts; }

    // The advance of a code in text space per unit of font size (its
    // /Widths entry through the font matrix); none outside /Widths.
    std::optional<double> Advance(std::uint32_t code) const;
    // The procedure of a glyph name (with or without its slash); null when
    // /CharProcs has none or it is not a stream.
    const TzpPDFStreamObject* Procedure(std::string_view glyphName) const;
    // A procedure's decoded content.
    std::shared_ptr<const Bytes> Content(TzpCustomPDFDocument& document, const TzpPDFStreamObject& procedure);

private:
    const TzpPDFObjectStore& FStore;
    const TzpPDFDictObject& FFont;
    const TzpPDFDictObject* FCharProcs = nullptr;
    const TzpPDFDictObject* FResourceFonts = nullptr;
    std::array<double, 6> FMatrix{0.001, 0, 0, 0.001, 0, 0};
    std::int32_t FFirstChar = 0;
    std::vector<double> FAdvances;  // from FFirstChar
    TzpDecodedStreamCache FContents{kMaxType3CachedBytes};
};

}  // namespace tolvane
