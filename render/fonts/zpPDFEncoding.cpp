/*
 * Builds and queries the value object that tells what each code of a font's strings means.
 * TzpEncodingBuilder reads a font dictionary: for simple fonts the base encoding, /Differences,
 * the embedded program's names and a Symbol or ZapfDingbats built-in encoding; for Type0 fonts the
 * CMap and the character collection; for both the /ToUnicode map. Once those fields are set,
 * MapSimpleCodes turns every byte 0..255 into text through SimpleCodeText, so AppendText of a
 * simple font only slices FSimpleText. Composite codes are resolved on each call by CompositeText.
 * The base encoding tables are built once from the Latin character set and shared by every
 * encoding.
 */
#include "render/fonts/zpPDFEncoding.h"

#include <algorithm>

#include "pdf/zpCstPDFDoc.h"
#include "base/zpPDFUtils.h"
#include "platform/fonts/zpSymbolFonts.h"
#include "pdf/zpPDFValues.h"
#include "render/fonts/zpGlyphList.h"
#include "render/fonts/zpPredefinedCMap.h"
#include "resources/zpBuiltinTables.h"

namespace tolvane {

namespace pv = pdfvalues;

namespace {

// The glyph of every code of the four base encodings, from the Latin character set.
struct TzpBaseTables {
    std::array<std::array<std::string_view, 256>, 4> Glyphs{};

    TzpBaseTables() {
        for (const TzpLatinCharRow& row : LatinCharSet()) {
            // The array's order has to match TzpEncodingKind (WinAnsi 0, MacRoman 1, PDFDoc 2,
            // Standard 3), because look-ups index Glyphs by the enum's value. A code of 0 means
            // the row has no code in that encoding. When two rows claim the same code, the first
            // row keeps it.
            const std::uint8_t codes[4] = {row.Win, row.Mac, row.PDFDoc, row.Std};  // by TzpEncodingKind
            for (int k = 0; k < 4; ++k) {
                if (codes[k] != 0 && Glyphs[k][codes[k]].empty()) Glyphs[k][codes[k]] = row.Glyph;
            }
        }
        // WinAnsi also shows the non-breaking space and the soft hyphen.
        Glyphs[0][0240] = "space";
        // 0240 and 0255 are octal, that is codes 160 and 173. They are set after the loop, so they
        // replace whatever the character set gave those codes.
        Glyphs[0][0255] = "hyphen";
    }

    // The function-local static builds the tables on first use and shares them with every later
    // caller.
    static const TzpBaseTables& Instance() {
        static const TzpBaseTables tables;
        return tables;
    }
};

std::string_view WithoutSubsetPrefix(std::string_view family) {
    // Drops everything up to and including the first "+", so "ABCDEF+Symbol" becomes "Symbol". A
    // family without "+" is returned unchanged.
    if (const std::size_t plus = family.find('+'); plus != std::string_view::npos) family.remove_prefix(plus + 1);
    return family;
}

}  // namespace

std::optional<TzpEncodingKind> EncodingKindOfName(std::string_view name) {
    // Only one leading slash is removed. The comparison is exact and case-sensitive.
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (name == "WinAnsiEncoding") return TzpEncodingKind::ekWinAnsi;
    if (name == "MacRomanEncoding") return TzpEncodingKind::ekMacRoman;
    if (name == "PDFDocEncoding") return TzpEncodingKind::ekPDFDoc;
    if (name == "StandardEncoding") return TzpEncodingKind::ekStandard;
    return std::nullopt;
}

std::string_view BaseEncodingGlyph(TzpEncodingKind kind, std::uint8_t code) {
    return TzpBaseTables::Instance().Glyphs[static_cast<int>(kind)][code];
}

std::uint8_t BaseEncodingCode(TzpEncodingKind kind, std::string_view glyph) {
    const auto& glyphs = TzpBaseTables::Instance().Glyphs[static_cast<int>(kind)];
    // The search starts at 1, so 0 can mean "no code". When a glyph sits at several codes, the
    // lowest one is returned: in WinAnsi "space" gives 32, not 160.
    for (int code = 1; code < 256; ++code) {
        if (glyphs[code] == glyph) return static_cast<std::uint8_t>(code);
    }
    return 0;
}

char16_t ZapfDingbatsToUnicode(std::uint8_t c) {
    struct TzpRun {
        std::uint8_t First;
        std::uint8_t Last;
        char16_t Unicode;  // of First; the run counts up
    };
    static constexpr TzpRun kRuns[] = {
        {0x20, 0x20, 0x0020}, {0x21, 0x24, 0x2701}, {0x25, 0x25, 0x260E}, {0x26, 0x29, 0x2706},
        {0x2A, 0x2A, 0x261B}, {0x2B, 0x2B, 0x261E}, {0x2C, 0x47, 0x270C}, {0x48, 0x48, 0x2605},
        {0x49, 0x6B, 0x2729}, {0x6C, 0x6C, 0x25CF}, {0x6D, 0x6D, 0x274D}, {0x6E, 0x6E, 0x25A0},
        {0x6F, 0x72, 0x274F}, {0x73, 0x73, 0x25B2}, {0x74, 0x74, 0x25BC}, {0x75, 0x75, 0x25C6},
        {0x76, 0x76, 0x2756}, {0x77, 0x77, 0x25D7}, {0x78, 0x7E, 0x2758}, {0x80, 0x8D, 0x2768},
        {0xA1, 0xA7, 0x2761}, {0xA8, 0xA8, 0x2663}, {0xA9, 0xA9, 0x2666}, {0xAA, 0xAA, 0x2665},
        {0xAB, 0xAB, 0x2660}, {0xAC, 0xB5, 0x2460}, {0xB6, 0xD3, 0x2776}, {0xD4, 0xD4, 0x2794},
        {0xD5, 0xD5, 0x2192}, {0xD6, 0xD7, 0x2194}, {0xD8, 0xEF, 0x2798}, {0xF1, 0xFE, 0x27B1},
    };
    // Linear scan over the runs. A code inside a run gets the run's start value plus its distance
    // from First, so 0x23 in the run from 0x21 gives Unicode + 2. Codes that fall in no run return
    // 0, such as 0x00..0x1F, 0x7F, 0x8E..0xA0, 0xF0 and 0xFF.
    for (const TzpRun& run : kRuns) {
        if (c >= run.First && c <= run.Last) return static_cast<char16_t>(run.Unicode + (c - run.First));
    }
    return 0;
}

char16_t SymbolToUnicode(std::uint8_t code) {
    const char32_t c = MapSymbolCode(TzpSymbolSet::Symbol, code);
    // A result above U+FFFF does not fit one char16_t, so it is reported as undefined (0).
    return c <= 0xFFFF ? static_cast<char16_t>(c) : 0;
}

// ---- Differences ----

TzpDifferences::TzpDifferences(const TzpPDFArrayObject& array, const TzpPDFObjectStore* store) : TzpDifferences() {
    // The running code starts at 0, so names that come before any number fill codes 0, 1, and so
    // on.
    std::int64_t code = 0;
    for (int i = 0; i < array.Count(); ++i) {
        const TzpPDFObject* item = pv::Resolve(store, array.Item(i));
        if (const auto number = pv::NumberOf(nullptr, item)) {
            // Clamping keeps a huge or infinite number from overflowing the conversion, and the
            // cast truncates fractions. For example, [65 /A /B 300 /C] gives A at 65 and B at 66;
            // 300 becomes 256, so /C is dropped.
            code = static_cast<std::int64_t>(std::clamp(*number, -1.0, 256.0));
        } else if (const auto* name = Cast<TzpPDFNameObject>(item)) {
            if (code >= 0 && code <= 255) {
                std::int16_t& slot = FIndex[static_cast<std::size_t>(code)];
                std::string glyph = DecodeNameEscapes(name->GetName());
                // A name that decodes to empty clears the code's entry instead of storing an empty
                // name.
                if (glyph.empty()) {
                    slot = -1;
                } else if (slot >= 0) {
                    FNames[static_cast<std::size_t>(slot)] = std::move(glyph);
                } else {
                    slot = static_cast<std::int16_t>(FNames.size());
                    FNames.push_back(std::move(glyph));
                }
            }
            // The code stops at 256, so every later name without a new number is ignored.
            if (code <= 255) ++code;
        }
    }
}

std::string TzpDifferences::FindDifferencesName(std::uint32_t code) const {
    // Only the low byte is used, so code 0x141 looks up 0x41.
    const std::string_view name = NameOf(static_cast<std::uint8_t>(code & 0xFF));
    return name.empty() ? std::string("-1") : "/" + std::string(name);
}

// ---- The encoding value object ----

TzpFontEncoding::TzpFontEncoding() : FToUnicode(std::make_shared<const TzpToUnicodeMap>()) { MapSimpleCodes(); }

bool TzpFontEncoding::TwoByteCodes() const {
    if (!FComposite) return false;
    // A composite font without code-space ranges counts as two-byte. A single range of any other
    // length makes the answer false.
    if (FComposite->Codespaces.empty()) return true;
    for (const TzpCodeRange& range : FComposite->Codespaces) {
        if (range.Bytes != 2) return false;
    }
    return true;
}

TzpReadCode TzpFontEncoding::ReadCode(std::string_view bytes, std::size_t pos) const {
    // A simple font always reads one byte. A position past the end yields code 0 with length 1.
    if (!FComposite) return {pos < bytes.size() ? static_cast<unsigned char>(bytes[pos]) : 0u, 1};
    return tolvane::ReadCode(FComposite->Codespaces, bytes, pos, 2);
}

std::uint32_t TzpFontEncoding::CidOf(std::uint32_t code) const {
    // Identity is checked first, so an Identity CMap never looks at tables. A named Unicode CMap
    // has Identity false, so it reaches the next step.
    if (!FComposite || FComposite->Identity) return code;
    if (FComposite->UnicodeCMap != TzpCharCollection::None) {
        const TzpCollectionTable* table = TzpCollectionTable::Of(FComposite->UnicodeCMap);
        // With a Unicode CMap the code is a UTF-16 unit. The collection table maps it back to a
        // CID, and codes above U+FFFF give CID 0.
        return table && code <= 0xFFFF ? table->CidOf(static_cast<char16_t>(code)) : 0;
    }
    if (const auto* piece = FComposite->CidIntervals.Find(code)) {
        const TzpCMapCidEntry& entry = FComposite->CidEntries[piece->Entry];
        // Embedded CMap: the CID is the entry's first CID plus the code's offset in the range. For
        // example, with codes 0x20..0x7E starting at CID 1, code 0x41 gives 1 + 0x21 = 34. A code
        // in no range gives 0.
        return entry.Cid + (code - entry.Codes.Lo);
    }
    return 0;
}

void TzpFontEncoding::CompositeText(std::uint32_t code, std::u16string& out) const {
    if (FToUnicode->AppendTo(code, out)) return;
    if (FComposite->UnicodeCMap != TzpCharCollection::None) {
        // Here the code is Unicode itself. AppendUtf16 writes a surrogate pair above U+FFFF and
        // skips surrogate values.
        AppendUtf16(out, code);
        return;
    }
    if (FCollection != TzpCharCollection::None && FCollection != TzpCharCollection::Identity) {
        const TzpCollectionTable* table = TzpCollectionTable::Of(FCollection);
        // Uses the CID this encoding computes. CID 0, or a CID the table leaves unmapped, falls
        // through to the next steps.
        if (const char16_t unicode = table ? table->UnicodeOf(CidOf(code)) : 0) {
            out.push_back(unicode);
            return;
        }
    }
    if (FCollection != TzpCharCollection::None && code < 32) {
        out.push_back(u'\u0001');
        return;
    }
    // A code above U+FFFF appends nothing.
    if (code <= 0xFFFF) out.push_back(static_cast<char16_t>(code));
}

void TzpFontEncoding::AppendText(std::uint32_t code, std::u16string& out) const {
    if (FComposite) {
        CompositeText(code, out);
        return;
    }
    // FSimpleStart has 257 entries, so code + 1 stays in range for 255. Codes above 255 append
    // nothing.
    if (code <= 0xFF) out.append(FSimpleText, FSimpleStart[code], FSimpleStart[code + 1] - FSimpleStart[code]);
}

std::u16string TzpFontEncoding::TextOf(std::uint32_t code) const {
    std::u16string out;
    AppendText(code, out);
    return out;
}

std::string_view TzpFontEncoding::GlyphNameOf(std::uint32_t code) const {
    // Composite fonts have no glyph names here. The order is /Differences, then the embedded
    // program, then the base encoding.
    if (FComposite || code > 0xFF) return {};
    const auto byte = static_cast<std::uint8_t>(code);
    if (const std::string_view name = FDifferences.NameOf(byte); !name.empty()) return name;
    if (FProgramNames && !(*FProgramNames)[byte].empty()) return (*FProgramNames)[byte];
    return BaseEncodingGlyph(FKind, byte);
}

// Builds a snapshot of the current fields, so it must run again after any of them change (Build
// does this last). For composite fonts every offset stays 0, so each slice is empty.
void TzpFontEncoding::MapSimpleCodes() {
    FSimpleText.clear();
    FSimpleStart.fill(0);
    if (FComposite) return;
    const TzpGlyphList& glyphs = TzpGlyphList::Instance();
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        // Each code's start is written before its text is appended. The final entry, set after the
        // loop, closes code 255's slice.
        FSimpleStart[byte] = static_cast<std::uint16_t>(FSimpleText.size());
        std::u16string text = SimpleCodeText(byte, glyphs);
        // At most kMaxCMapDestinationUnits per code, so the offsets fit in 16 bits.
        if (text.size() > kMaxCMapDestinationUnits) text.resize(kMaxCMapDestinationUnits);
        FSimpleText += text;
    }
    FSimpleStart[256] = static_cast<std::uint16_t>(FSimpleText.size());
}

std::u16string TzpFontEncoding::SimpleCodeText(std::uint8_t byte, const TzpGlyphList& glyphs) const {
    const std::string_view difference = FDifferences.NameOf(byte);
    if (!difference.empty()) {
        // A /Differences name the glyph list knows wins over ToUnicode. A name it does not know
        // falls through with difference still non-empty.
        if (std::u16string text = glyphs.ToUnicode(difference); !text.empty()) return text;
    }
    std::u16string text;
    if (FToUnicode->AppendTo(byte, text)) return text;
    // A code that /Differences names, even with an unknown name, never uses the Symbol or
    // ZapfDingbats built-in encoding.
    if (FBuiltin != TzpBuiltinEncoding::None && difference.empty()) {
        const char16_t c = FBuiltin == TzpBuiltinEncoding::Symbol ? SymbolToUnicode(byte) : ZapfDingbatsToUnicode(byte);
        return c ? std::u16string(1, c) : std::u16string();
    }
    // A code /Differences names is that glyph, whatever the program's own
    // encoding says. A glyph of the program is never the base encoding's
    // character, even when the glyph list does not know its name.
    if (FProgramNames && difference.empty()) {
        // Returns the glyph list's answer even when it is empty, so the base encoding is never
        // used for a code the program defines.
        if (const std::string& name = (*FProgramNames)[byte]; !name.empty()) return glyphs.ToUnicode(name);
    }
    // WinAnsi converts the byte directly rather than through a glyph name.
    if (FKind == TzpEncodingKind::ekWinAnsi) return AnsiToWide(std::string(1, static_cast<char>(byte)));
    const std::string_view base = BaseEncodingGlyph(FKind, byte);
    return base.empty() ? std::u16string() : glyphs.ToUnicode(base);
}

// ---- Set-up from a font dictionary ----

class TzpEncodingBuilder {
public:
    explicit TzpEncodingBuilder(TzpCustomPDFDocument& document) : FDocument(document), FStore(&document.Store()) {}

    std::shared_ptr<const TzpFontEncoding> Build(const TzpPDFDictObject& font, std::string_view family) {
        auto encoding = std::make_shared<TzpFontEncoding>();
        // Only the /Subtype /Type0 selects the composite path. Every other subtype, Type3
        // included, is read as simple.
        const bool type0 = pv::NameOf(FStore, font.Lookup("/Subtype")) == "/Type0";
        const TzpPDFObject* value = pv::Entry(FStore, font, "/Encoding");
        if (type0) {
            encoding->FComposite = CompositeOf(value);
            encoding->FCollection = CollectionOf(font);
        } else {
            SimpleBase(*encoding, value);
            // The program's own encoding is read only when no base encoding is named and the font
            // is not Type3, matching the null case of ProgramEncoding().
            if (!encoding->FKindNamed && pv::NameOf(FStore, font.Lookup("/Subtype")) != "/Type3") {
                if (const TzpPDFDictObject* descriptor = pv::DictOf(FStore, font.Lookup("/FontDescriptor")))
                    encoding->FProgramNames = EmbeddedProgramEncoding(FDocument, *descriptor);
            }
            family = WithoutSubsetPrefix(family);
            if (!encoding->FKindNamed) {
                // A prefix test, so names that continue after "Symbol" or "ZapfDingbats" also
                // match. "Dingbats" has to match exactly.
                if (family.starts_with("Symbol")) encoding->FBuiltin = TzpBuiltinEncoding::Symbol;
                else if (family.starts_with("ZapfDingbats") || family == "Dingbats")
                    encoding->FBuiltin = TzpBuiltinEncoding::ZapfDingbats;
            }
        }
        // A /ToUnicode stream that cannot be parsed leaves the empty map that the constructor
        // installed.
        if (const TzpPDFStreamObject* stream = pv::StreamOf(FStore, font.Lookup("/ToUnicode"))) {
            if (auto map = ReadStreamCMap(*stream)) encoding->FToUnicode = std::make_shared<const TzpToUnicodeMap>(std::move(*map));
        }
        // Required because the constructor mapped the codes with the default fields before the
        // builder changed them.
        encoding->MapSimpleCodes();
        return encoding;
    }

private:
    void SimpleBase(TzpFontEncoding& encoding, const TzpPDFObject* value) {
        // The value was already resolved by pv::Entry, so no store is needed. For a dictionary,
        // the name comes from /BaseEncoding instead.
        std::string_view name = pv::NameOf(nullptr, value);
        if (const auto* dict = Cast<TzpPDFDictObject>(value)) {
            name = pv::NameOf(FStore, dict->Lookup("/BaseEncoding"));
            if (const TzpPDFArrayObject* differences = pv::ArrayOf(FStore, dict->Lookup("/Differences")))
                encoding.FDifferences = TzpDifferences(*differences, FStore);
        }
        // An unknown or missing name keeps the default WinAnsi, with FKindNamed false, which lets
        // the built-in and program encodings apply.
        if (const auto kind = EncodingKindOfName(name)) {
            encoding.FKind = *kind;
            encoding.FKindNamed = true;
        }
    }

    std::shared_ptr<const TzpCompositeEncoding> CompositeOf(const TzpPDFObject* value) {
        auto composite = std::make_shared<TzpCompositeEncoding>();
        if (const auto* name = Cast<TzpPDFNameObject>(value)) {
            composite->CMapName = name->GetName();
            composite->UnicodeCMap = UnicodeCMapCollection(composite->CMapName);
            // Any name that is not a Unicode CMap starts as Identity. When a predefined CMap
            // loads, SetCidMap replaces this with a real mapping.
            composite->Identity = composite->UnicodeCMap == TzpCharCollection::None;
            // A predefined CMap other than Identity is read from the system's
            // CMap files; without them its codes read as CIDs.
            if (composite->Identity && !composite->CMapName.starts_with("Identity-"))
                if (auto data = LoadPredefinedCMap(composite->CMapName)) SetCidMap(*composite, std::move(*data));
        } else if (const auto* stream = Cast<TzpPDFStreamObject>(value)) {
            if (auto data = ReadStreamCMap(*stream)) {
                composite->CMapName = data->UseCMap;
                AddUsedCMaps(*data);
                SetCidMap(*composite, std::move(*data));
            }
        }
        // An /Encoding that is neither a name nor a readable stream leaves the defaults: Identity
        // with no code spaces, that is two-byte codes read as CIDs.
        return composite;
    }

    // An embedded CMap without mappings of its own reads as the CMap it uses.
    static void SetCidMap(TzpCompositeEncoding& composite, TzpCMapData&& data) {
        composite.Codespaces = std::move(data.Codespaces);
        std::vector<TzpCodeRange> ranges;
        ranges.reserve(data.CidEntries.size());
        // The ranges are collected in the order of CidEntries, which CidOf relies on when it
        // indexes CidEntries with piece->Entry.
        for (const TzpCMapCidEntry& entry : data.CidEntries) ranges.push_back(entry.Codes);
        composite.CidIntervals = TzpCodeIntervals::Build(ranges);
        composite.CidEntries = std::move(data.CidEntries);
        // A CMap that maps no CIDs falls back to CID = code.
        composite.Identity = composite.CidEntries.empty();
    }

    TzpCharCollection CollectionOf(const TzpPDFDictObject& font) {
        const TzpPDFArrayObject* descendants = pv::ArrayOf(FStore, font.Lookup("/DescendantFonts"));
        const TzpPDFDictObject* first = descendants ? pv::DictOf(FStore, descendants->Item(0)) : nullptr;
        const TzpPDFDictObject* info = first ? pv::DictOf(FStore, first->Lookup("/CIDSystemInfo")) : nullptr;
        if (!info) return TzpCharCollection::None;
        // Registry and Ordering are joined without a separator, so "Adobe" and "Japan1" become
        // "AdobeJapan1". Only the first descendant font is consulted.
        return CollectionOfName(pv::StringBytesOf(FStore, info->Lookup("/Registry")) +
                                pv::StringBytesOf(FStore, info->Lookup("/Ordering")));
    }

    // A stream that cannot be decoded is treated as absent: one broken map
    // must not lose the page's text.
    std::optional<TzpCMapData> ReadStreamCMap(const TzpPDFStreamObject& stream) {
        // Only exceptions derived from std::exception are caught, whether thrown while decoding or
        // while parsing.
        try {
            const auto data = FDocument.DecodeStream(stream);
            return ParseCMap(data->View());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    TzpCustomPDFDocument& FDocument;
    const TzpPDFObjectStore* FStore;
};

std::shared_ptr<const TzpFontEncoding> SetupEncoding(TzpCustomPDFDocument& document, const TzpPDFDictObject& font,
                                                     std::string_view baseFontFamily) {
    // The builder is a temporary. The returned encoding shares nothing with it except the
    // document's objects it read.
    return TzpEncodingBuilder(document).Build(font, baseFontFamily);
}

}  // namespace tolvane
