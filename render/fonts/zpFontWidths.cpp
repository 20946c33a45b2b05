/*
 * Turns a composite font's /W array into a table indexed by CID, builds the index that places
 * glyph names in the built-in Helvetica and Times tables, and answers width look-ups from
 * whichever table is active. TzpWidthTable is a small value filled by one of three factories, and
 * WidthOf switches on the source that factory recorded. PrepareWidths picks the factory for a
 * TzpSelectedFont in a fixed order: the record's /W, then an empty CID table for a Type0 font
 * without /W, then the record's /Widths, and last a built-in table chosen by family and style.
 * LoadBuiltin skips the reload when that built-in table is already active.
 */
#include "render/fonts/zpFontWidths.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <unordered_map>

#include "pdf/zpPDFValues.h"
#include "render/fonts/zpSelectedFont.h"

namespace tolvane {

namespace pv = pdfvalues;

// ---- /W ----

TzpCidWidths ParseCidWidths(const TzpPDFArrayObject& w, const TzpPDFObjectStore* store) {
    // result grows only to the highest CID written plus one. writes counts every width stored
    // across all entries, so ranges that overlap again and again stop at kMaxCidWidthWrites.
    TzpCidWidths result;
    std::uint64_t writes = 0;
    auto put = [&](std::int64_t cid, std::int32_t width) {
        // A negative CID, which a negative start in the array form can produce, is dropped without
        // setting Truncated, unlike CIDs above 65535.
        if (cid < 0) return;  // no such CID
        if (cid >= static_cast<std::int64_t>(kMaxCidWidthEntries)) {
            result.Truncated = true;
            return;
        }
        const auto index = static_cast<std::size_t>(cid);
        // Growth fills the gap with width 0 and Named false, so WidthOf still reports those CIDs
        // as unnamed and the caller gets the default width.
        if (index >= result.Widths.size()) {
            result.Widths.resize(index + 1, 0);
            result.Named.resize(index + 1, false);
        }
        result.Widths[index] = width;
        result.Named[index] = true;
    };
    bool first = true;
    const int count = w.Count();
    // The body advances i by one, two or three items depending on the entry form. The loop also
    // ends once an inner loop has pushed writes past the cap.
    for (int i = 0; i < count && writes <= kMaxCidWidthWrites;) {
        const auto start = pv::NumberOf(store, w.Item(i));
        if (!start) {  // not an entry: skip the stray value
            ++i;
            continue;
        }
        // The start is clamped before the cast so that a huge or infinite start still converts to
        // a defined value; FirstCID clamps it again to 32 bits. Example: [5 [500 600] 10 12 250]
        // gives CID 5 = 500, CID 6 = 600 and CIDs 10 to 12 = 250, with FirstCID 5.
        const auto cfirst = static_cast<std::int64_t>(std::clamp(*start, -1e15, 1e15));
        if (first) {
            result.FirstCID = static_cast<std::int32_t>(std::clamp<std::int64_t>(cfirst, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
            first = false;
        }
        if (const TzpPDFArrayObject* list = pv::ArrayOf(store, w.Item(i + 1))) {
            for (int k = 0; k < list->Count(); ++k) {
                if (++writes > kMaxCidWidthWrites) {
                    result.Truncated = true;
                    break;
                }
                // An element that is not a number still names its CID, with width 0.
                put(cfirst + k, pv::RoundedIntegerOf(store, list->Item(k)).value_or(0));
            }
            i += 2;
            continue;
        }
        const auto last = pv::NumberOf(store, w.Item(i + 1));
        const auto width = pv::RoundedIntegerOf(store, w.Item(i + 2));
        // When the range form is incomplete, only the start item is skipped, so the next item gets
        // its own try as a start.
        if (!last || !width) {
            i += 1;
            continue;
        }
        // A negative first CID is raised to 0, and a last CID above 65535 is cut to 65535 with
        // Truncated set. A range whose last CID is below its first writes nothing.
        const std::int64_t from = std::max<std::int64_t>(cfirst, 0);
        const auto clast = static_cast<std::int64_t>(std::clamp(*last, -1e15, 1e15));
        const std::int64_t to = std::min<std::int64_t>(clast, kMaxCidWidthEntries - 1);
        if (clast >= static_cast<std::int64_t>(kMaxCidWidthEntries)) result.Truncated = true;
        for (std::int64_t cid = from; cid <= to; ++cid) {
            if (++writes > kMaxCidWidthWrites) {
                result.Truncated = true;
                break;
            }
            put(cid, *width);
        }
        i += 3;
    }
    return result;
}

// ---- Built-in tables by glyph ----

namespace {

struct TzpCoreIndex {
    std::unordered_map<std::string_view, std::size_t> ByGlyph;

    // Only rows with a StandardEncoding code of 32 or more take part. Sorting by code makes the
    // codes above 126 take consecutive entries in code order: the first such code gets 95, the
    // next 96. emplace keeps the first index when a glyph name appears twice.
    TzpCoreIndex() {
        std::vector<std::pair<std::uint8_t, std::string_view>> encoded;
        for (const TzpLatinCharRow& row : LatinCharSet()) {
            if (row.Std >= 32) encoded.emplace_back(row.Std, row.Glyph);
        }
        std::sort(encoded.begin(), encoded.end());
        // 32..126 are entries 0..94; the codes from 161 follow in order.
        std::size_t next = 95;
        for (const auto& [code, glyph] : encoded) {
            if (code <= 126) ByGlyph.emplace(glyph, code - 32u);
            else ByGlyph.emplace(glyph, next++);
        }
    }

    static const TzpCoreIndex& Instance() {
        // The index is built on first use as a function-local static and shared afterwards.
        static const TzpCoreIndex index;
        return index;
    }
};

constexpr std::string_view kAccents[] = {"acute", "grave", "circumflex", "dieresis", "tilde", "ring", "cedilla",
                                         "caron"};

std::optional<std::size_t> SymbolIndex(std::uint32_t code) {
    // Code 65 gives entry 33, code 160 gives entry 95 and code 254 gives entry 189. Codes 0 to 31,
    // 127 to 159 and 255 have no entry and take the missing width.
    if (code >= 32 && code <= 126) return code - 32;
    if (code >= 160 && code <= 254) return code - 160 + 95;
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> CoreWidthIndex(std::string_view glyph) {
    const auto& index = TzpCoreIndex::Instance().ByGlyph;
    if (const auto it = index.find(glyph); it != index.end()) return it->second;
    // An accented letter that is not indexed takes its base letter's entry, but only when the base
    // is one character. For example, eacute is six characters and acute is five, so e is looked
    // up.
    for (const std::string_view accent : kAccents) {
        if (glyph.size() == accent.size() + 1 && glyph.ends_with(accent)) {
            if (const auto it = index.find(glyph.substr(0, 1)); it != index.end()) return it->second;
        }
    }
    return std::nullopt;
}

// ---- The active table ----

TzpWidthTable TzpWidthTable::FromFont(std::int32_t firstChar, std::span<const std::int32_t> widths,
                                      std::int32_t missingWidth) {
    TzpWidthTable table;
    table.FSource = TzpWidthSource::wsFont;
    table.FFirstChar = firstChar;
    table.FWidths = widths;
    table.FMissing = missingWidth;
    return table;
}

TzpWidthTable TzpWidthTable::FromCid(const TzpCidWidths* widths, std::int32_t defaultWidth) {
    TzpWidthTable table;
    table.FSource = TzpWidthSource::wsCid;
    table.FCid = widths;
    table.FMissing = defaultWidth;
    if (widths) table.FWidths = widths->Widths;
    return table;
}

TzpWidthTable TzpWidthTable::FromBuiltin(TzpBuiltinWidths builtin, std::int32_t missingWidth) {
    TzpWidthTable table;
    table.FSource = TzpWidthSource::wsBuiltin;
    table.FBuiltin = builtin;
    table.FWidths = BuiltinWidths(builtin);
    table.FFirstChar = 32;
    table.FMissing = missingWidth;
    return table;
}

std::span<const std::int32_t> TzpWidthTable::Entries() const { return FWidths; }

std::int32_t TzpWidthTable::WidthOf(std::uint32_t code, std::uint32_t cid, std::string_view glyph) const {
    auto entry = [&](std::int64_t index) {
        // Any index outside the borrowed span, negative ones included, yields the missing width
        // instead of reading past the array.
        return index >= 0 && index < static_cast<std::int64_t>(FWidths.size()) ? FWidths[static_cast<std::size_t>(index)]
                                                                                 : FMissing;
    };
    switch (FSource) {
        case TzpWidthSource::wsNone: return FMissing;
        case TzpWidthSource::wsFont:
            // Example: with FirstChar 32, code 40 reads entry 8, while code 20 is below FirstChar
            // and gets /MissingWidth.
            return static_cast<std::int64_t>(code) >= FFirstChar ? entry(static_cast<std::int64_t>(code) - FFirstChar)
                                                                 : FMissing;
        case TzpWidthSource::wsCid: {
            if (!FCid) return FMissing;
            return FCid->WidthOf(cid).value_or(FMissing);
        }
        case TzpWidthSource::wsBuiltin: {
            if (FBuiltin == TzpBuiltinWidths::bwCourier) return 600;
            if (FBuiltin == TzpBuiltinWidths::bwSymbol) {
                const auto index = SymbolIndex(code);
                return index ? entry(static_cast<std::int64_t>(*index)) : FMissing;
            }
            // A glyph name that is not in the index falls through to the code-based entry, the
            // same as an empty name.
            if (!glyph.empty()) {
                if (const auto index = CoreWidthIndex(glyph)) return entry(static_cast<std::int64_t>(*index));
            }
            return entry(static_cast<std::int64_t>(code) - 32);
        }
    }
    return FMissing;
}

// ---- Which table ----

TzpBuiltinWidths FallbackWidthsFor(bool bold, bool italic) {
    using W = TzpBuiltinWidths;
    if (bold) return italic ? W::bwHelveticaBoldOblique : W::bwHelveticaBold;
    return italic ? W::bwHelveticaOblique : W::bwHelvetica;
}

TzpBuiltinWidths StandardWidthsFor(std::string_view family, bool bold, bool italic) {
    using W = TzpBuiltinWidths;
    static constexpr std::string_view kTimes[] = {"Times", "Times-Roman", "TimesNewRoman", "TimesNewRomanPS",
                                                  "TimesNewRomanPSMT", "TimesRoman"};
    static constexpr std::string_view kCourier[] = {"Courier", "CourierNew", "CourierNewPS", "CourierNewPSMT"};
    static constexpr std::string_view kSymbol[] = {"Symbol", "SymbolMT", "SymbolPS", "SymbolPSMT"};
    // Family names match only exactly and case-sensitively; any other spelling gets a Helvetica
    // table.
    auto in = [family](const auto& names) { return std::find(std::begin(names), std::end(names), family) != std::end(names); };
    if (in(kTimes)) {
        if (bold) return italic ? W::bwTimesBoldItalic : W::bwTimesBold;
        return italic ? W::bwTimesItalic : W::bwTimes;
    }
    if (in(kCourier)) return W::bwCourier;
    if (in(kSymbol)) return W::bwSymbol;
    return FallbackWidthsFor(bold, italic);
}

namespace {

void LoadBuiltin(TzpSelectedFont& font, TzpBuiltinWidths table) {
    // Comparing with Builtin avoids rebuilding when the same built-in table is active. A table
    // from /Widths or /W never compares equal, so it is always replaced.
    if (font.Widths.Builtin() == table) return;
    font.Widths = TzpWidthTable::FromBuiltin(table, font.MissingWidth);
}

}  // namespace

void LoadStandardWidths(TzpSelectedFont& font) {
    LoadBuiltin(font, StandardWidthsFor(font.FontFamilyName, font.Bold, font.Italic));
}

void LoadFallbackWidths(TzpSelectedFont& font) { LoadBuiltin(font, FallbackWidthsFor(font.Bold, font.Italic)); }

bool PrepareWidths(TzpSelectedFont& font, bool differencesApplied) {
    // r carries the differencesApplied answer for the font's own tables; only the built-in path at
    // the end returns true whatever was applied.
    const bool r = !differencesApplied;
    const TzpPDFFontObject* record = font.Record.get();
    // Order matters here. A Type0 font without /W still gets a CID table that answers /DW for
    // every CID, and only after both CID cases does a font with /Widths use FromFont.
    if (record && record->FCidWidths) {
        font.Widths = TzpWidthTable::FromCid(record->FCidWidths.get(), record->FDefaultWidth);
        return r;
    }
    if (record && record->FSubtype == "/Type0") {
        font.Widths = TzpWidthTable::FromCid(nullptr, record->FDefaultWidth);
        return r;
    }
    if (record && !record->FWidths.empty()) {
        font.Widths = TzpWidthTable::FromFont(record->FFirstChar, record->FWidths, record->FMissingWidth);
        return r;
    }
    // A subset font whose face was not matched gets the Helvetica table of its style instead of
    // its family's table.
    if (font.SubsetEmbedded && !font.FaceMatched) {
        LoadFallbackWidths(font);
    } else {
        LoadStandardWidths(font);
    }
    return true;
}

}  // namespace tolvane
