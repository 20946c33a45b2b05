/*
 * Reads a Type 3 font dictionary once into what drawing needs. The constructor checks /FontMatrix,
 * finds /CharProcs and the resource fonts, and scales /Widths into advances. Advance, Procedure
 * and Content then answer per code or glyph name, and Content keeps decoded procedures in the
 * per-font cache.
 */
#include "render/fonts/zpType3Font.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pdf/zpCstPDFDoc.h"
#include "pdf/zpPDFValues.h"
#include "render/fonts/zpPDFFontObject.h"

namespace tolvane {

namespace pv = pdfvalues;

namespace {

// The font matrix when six finite numbers give an invertible one.
std::optional<std::array<double, 6>> ReadFontMatrix(const TzpPDFObjectStore* store, const TzpPDFDictObject& font) {
    const TzpPDFArrayObject* array = pv::ArrayOf(store, font.Lookup("/FontMatrix"));
    if (!array || array->Count() < 6) return std::nullopt;
    std::array<double, 6> m{};
    for (int i = 0; i < 6; ++i) {
        const auto value = pv::NumberOf(store, array->Item(i));
        // Every entry must be a finite number no larger than 1e6 in size; one bad entry rejects
        // the whole matrix, and the constructor keeps its default.
        if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e6) return std::nullopt;
        m[static_cast<std::size_t>(i)] = *value;
    }
    const double determinant = m[0] * m[3] - m[1] * m[2];
    // A determinant near zero means the matrix cannot be inverted: [0.001 0 0 0 0 0] gives 0 and
    // is rejected.
    if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-12) return std::nullopt;
    return m;
}

}  // namespace

TzpType3Font::TzpType3Font(const TzpPDFObjectStore& store, const TzpPDFDictObject& font)
    : FStore(store), FFont(font) {
    const TzpPDFObjectStore* s = &store;
    if (const auto matrix = ReadFontMatrix(s, font)) FMatrix = *matrix;
    FCharProcs = pv::DictOf(s, font.Lookup("/CharProcs"));
    if (const TzpPDFDictObject* resources = pv::DictOf(s, font.Lookup("/Resources")))
        FResourceFonts = pv::DictOf(s, resources->Lookup("/Font"));
    if (const auto first = pv::RoundedIntegerOf(s, font.Lookup("/FirstChar"))) FFirstChar = *first;
    if (const TzpPDFArrayObject* widths = pv::ArrayOf(s, font.Lookup("/Widths"))) {
        // The same scale as the record's widths (the first entry of the
        // matrix, made positive), kept exact.
        const int count = std::min(widths->Count(), static_cast<int>(kMaxSimpleWidths));
        FAdvances.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // With the default matrix, a /Widths entry of 500 gives 500 × 0.001 = 0.5 per unit of
            // font size. A non-number counts as 0, and a non-finite product is stored as 0.
            const double w = pv::NumberOf(s, widths->Item(i)).value_or(0) * std::fabs(FMatrix[0]);
            FAdvances.push_back(std::isfinite(w) ? std::clamp(w, -1e6, 1e6) : 0.0);
        }
    }
}

std::optional<double> TzpType3Font::Advance(std::uint32_t code) const {
    // The subtraction is done in 64 bits, so neither a large code nor a negative /FirstChar can
    // overflow. With /FirstChar 32, code 65 reads index 33.
    const std::int64_t index = static_cast<std::int64_t>(code) - FFirstChar;
    if (index < 0 || index >= static_cast<std::int64_t>(FAdvances.size())) return std::nullopt;
    return FAdvances[static_cast<std::size_t>(index)];
}

const TzpPDFStreamObject* TzpType3Font::Procedure(std::string_view glyphName) const {
    if (FCharProcs == nullptr || glyphName.empty()) return nullptr;
    // /CharProcs keys carry their slash, so a bare glyph name gets one added before the look-up.
    if (glyphName.front() == '/') return pv::StreamOf(&FStore, FCharProcs->Lookup(glyphName));
    return pv::StreamOf(&FStore, FCharProcs->Lookup("/" + std::string(glyphName)));
}

std::shared_ptr<const Bytes> TzpType3Font::Content(TzpCustomPDFDocument& document, const TzpPDFStreamObject& procedure) {
    return FContents.Content(document, procedure);
}

}  // namespace tolvane
