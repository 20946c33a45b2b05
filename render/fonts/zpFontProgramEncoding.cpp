/*
 * Reads the built-in encoding of a simple font's embedded Type 1 or bare CFF program as glyph
 * names by code. EmbeddedProgramEncoding picks the program stream from the descriptor, decodes it
 * through the document and hands the bytes to the matching parser. StandardGlyphNames gives the
 * Standard encoding in the same form.
 */
#include "render/fonts/zpFontProgramEncoding.h"

#include <exception>

#include "pdf/zpCstPDFDoc.h"
#include "pdf/zpPDFValues.h"
#include "render/fonts/zpPDFEncoding.h"

namespace tolvane {

namespace pv = pdfvalues;

TzpProgramGlyphNames StandardGlyphNames() {
    TzpProgramGlyphNames names;
    // Each of the 256 codes takes its Standard-encoding glyph name.
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        names[byte] = std::string(BaseEncodingGlyph(TzpEncodingKind::ekStandard, byte));
    }
    return names;
}

std::shared_ptr<const TzpProgramGlyphNames> EmbeddedProgramEncoding(TzpCustomPDFDocument& document,
                                                                    const TzpPDFDictObject& descriptor) {
    // A broken descriptor or program loses only the program's encoding:
    // the font falls back to its base encoding.
    try {
        const TzpPDFObjectStore* store = &document.Store();
        bool cff = false;
        const TzpPDFStreamObject* stream = pv::StreamOf(store, descriptor.Lookup("/FontFile"));
        // /FontFile wins when both streams exist. /FontFile3 counts only with /Subtype /Type1C, so
        // other /FontFile3 subtypes give null.
        if (!stream) {
            stream = pv::StreamOf(store, descriptor.Lookup("/FontFile3"));
            if (!stream || pv::NameOf(store, stream->Dict->Lookup("/Subtype")) != "/Type1C") return nullptr;
            cff = true;
        }
        const auto program = document.DecodeStream(*stream);
        auto names = cff ? CffProgramEncoding(program->View()) : Type1ProgramEncoding(program->View());
        if (!names) return nullptr;
        return std::make_shared<const TzpProgramGlyphNames>(std::move(*names));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace tolvane
