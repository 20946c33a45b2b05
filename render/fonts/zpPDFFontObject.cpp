/*
 * Reads a font dictionary into a TzpPDFFontObject: its subtype, the simple or CID widths, the name
 * parts parsed from /BaseFont, and the kind of embedded program. The encoding, through
 * SetupEncoding, and any Type3 data are attached last. For Type0 fonts, the widths and the font
 * descriptor come from the first descendant font. TzpPDFFontList::Find locates a record by
 * resource name, starting from a given index.
 */
#include "render/fonts/zpPDFFontObject.h"

#include <algorithm>
#include <cmath>

#include "pdf/zpCstPDFDoc.h"
#include "render/fonts/zpFontMatch.h"
#include "render/fonts/zpFontResources.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

namespace pv = pdfvalues;

// Searches from `from` to the end, then wraps around to the records before it. With records F1,
// F2, F1 and from = 2, the call returns index 2; with from = 1 and name F1, it also returns index
// 2.
TzpPDFFontPtr TzpPDFFontList::Find(std::string_view resourceName, std::size_t from) const {
    for (std::size_t i = from; i < FRecords.size(); ++i) {
        if (FRecords[i]->FResourceName == resourceName) return FRecords[i];
    }
    for (std::size_t i = 0; i < std::min(from, FRecords.size()); ++i) {
        if (FRecords[i]->FResourceName == resourceName) return FRecords[i];
    }
    return nullptr;
}

const TzpPDFDictObject* FirstDescendant(const TzpPDFObjectStore* store, const TzpPDFDictObject& font) {
    const TzpPDFArrayObject* descendants = pv::ArrayOf(store, font.Lookup("/DescendantFonts"));
    // Only the first entry of /DescendantFonts is ever used.
    return descendants ? pv::DictOf(store, descendants->Item(0)) : nullptr;
}

namespace {

// The scale of Type3 glyph-space widths to thousandths of text space.
double Type3WidthScale(const TzpPDFObjectStore* store, const TzpPDFDictObject& font) {
    // A /FontMatrix starting with 0.001 gives scale 1.0, so widths stay in thousandths, while
    // 0.002 gives 2.0. A missing, zero or non-finite first entry gives 1.0.
    const TzpPDFArrayObject* matrix = pv::ArrayOf(store, font.Lookup("/FontMatrix"));
    const auto a = matrix ? pv::NumberOf(store, matrix->Item(0)) : std::nullopt;
    if (!a || *a == 0 || !std::isfinite(*a)) return 1.0;
    return std::fabs(*a) * 1000.0;
}

}  // namespace

const TzpPDFDictObject* FontDescriptorOf(const TzpPDFObjectStore* store, const TzpPDFDictObject& font) {
    // When a descendant exists, its descriptor is returned even if it is null; the top-level
    // /FontDescriptor is then not tried.
    if (const TzpPDFDictObject* descendant = FirstDescendant(store, font))
        return pv::DictOf(store, descendant->Lookup("/FontDescriptor"));
    return pv::DictOf(store, font.Lookup("/FontDescriptor"));
}

TzpPDFFontObject ReadFontRecord(TzpCustomPDFDocument& document, const TzpPDFDictObject& font) {
    const TzpPDFObjectStore* store = &document.Store();
    TzpPDFFontObject record;
    record.FSubtype = std::string(pv::NameOf(store, font.Lookup("/Subtype")));
    if (const auto first = pv::RoundedIntegerOf(store, font.Lookup("/FirstChar"))) record.FFirstChar = *first;
    if (const auto last = pv::RoundedIntegerOf(store, font.Lookup("/LastChar"))) record.FLastChar = *last;

    if (!record.IsType0()) {
        if (const TzpPDFArrayObject* widths = pv::ArrayOf(store, font.Lookup("/Widths"))) {
            const double scale = record.FSubtype == "/Type3" ? Type3WidthScale(store, font) : 1.0;
            // The width count is capped at kMaxSimpleWidths, whatever /FirstChar and /LastChar
            // say.
            const int count = std::min(widths->Count(), static_cast<int>(kMaxSimpleWidths));
            record.FWidths.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const double w = pv::NumberOf(store, widths->Item(i)).value_or(0) * scale;
                // Clamped to ±1e9 before rounding so the value fits int32. Non-finite widths and
                // non-numeric entries become 0.
                record.FWidths.push_back(std::isfinite(w) ? static_cast<std::int32_t>(std::lround(std::clamp(w, -1e9, 1e9))) : 0);
            }
        }
    }

    TzpBaseFontName name;
    if (const std::string_view baseFont = pv::NameOf(store, font.Lookup("/BaseFont")); !baseFont.empty()) {
        name = ParseBaseFont(baseFont);
        record.FBaseFont = name.FullName;
        record.FFamilyName = name.Family;
        record.FBold = name.Bold;
        record.FItalic = name.Italic;
        record.FSubset = name.Subset;
    }

    if (record.IsType0()) {
        if (const TzpPDFDictObject* descendant = FirstDescendant(store, font)) {
            if (const TzpPDFArrayObject* w = pv::ArrayOf(store, descendant->Lookup("/W"))) {
                auto widths = std::make_shared<TzpCidWidths>(ParseCidWidths(*w, store));
                // FFirstCID is kept even when /W yields no widths. FCidWidths stays null in that
                // case.
                record.FFirstCID = widths->FirstCID;
                if (!widths->Widths.empty()) record.FCidWidths = std::move(widths);
            }
            if (const auto dw = pv::RoundedIntegerOf(store, descendant->Lookup("/DW"))) record.FDefaultWidth = *dw;
        }
    }

    if (const TzpPDFDictObject* descriptor = FontDescriptorOf(store, font)) {
        if (const auto missing = pv::RoundedIntegerOf(store, descriptor->Lookup("/MissingWidth"))) record.FMissingWidth = *missing;
        const TzpFontEmbedding embedded = record.FSubset ? TzpFontEmbedding::feSubset : TzpFontEmbedding::feFull;
        // Checked in the order /FontFile, /FontFile2, /FontFile3, and the first one present
        // decides. The subset flag comes from the /BaseFont prefix.
        if (descriptor->Lookup("/FontFile")) {
            record.FEmbedding = embedded;
            record.FProgram = TzpFontProgram::fpType1;
        } else if (descriptor->Lookup("/FontFile2")) {
            record.FEmbedding = embedded;
            record.FProgram = TzpFontProgram::fpTrueType;
        } else if (const TzpPDFObject* file3 = descriptor->Lookup("/FontFile3")) {
            record.FEmbedding = embedded;
            record.FProgram = TzpFontProgram::fpOther;
            // A /FontFile3 that is not a stream, or whose /Subtype is not recognised, stays
            // fpOther.
            if (const TzpPDFStreamObject* stream = pv::StreamOf(store, file3)) {
                const std::string_view kind = pv::NameOf(store, stream->Dict->Lookup("/Subtype"));
                if (kind == "/OpenType") record.FProgram = TzpFontProgram::fpOpenType;
                else if (kind == "/Type1C" || kind == "/CIDFontType0C") record.FProgram = TzpFontProgram::fpCFF;
            }
        }
    }
    // Passes the family parsed from /BaseFont, which is empty without /BaseFont, so the Symbol and
    // ZapfDingbats checks can use it.
    record.FEncoding = SetupEncoding(document, font, record.FFamilyName);
    if (record.FSubtype == "/Type3") record.FType3 = std::make_shared<TzpType3Font>(document.Store(), font);
    return record;
}

}  // namespace tolvane
