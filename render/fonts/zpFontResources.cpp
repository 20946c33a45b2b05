/*
 * Loads the font dictionaries of a page's resources into the document's font list. Each font
 * reached through an indirect reference is read once and cached by object and generation, and
 * every resource name then gets its own copy. ReadRecord builds the record and, when an
 * embedded-font service exists and the program kind is known, Install decodes the descriptor's
 * font file, registers it and looks up a portable family. MapGlyphs then maps codes or CIDs to
 * glyph ids. If the program has no glyphs, a simple font with widths is checked for coverage to
 * decide between Unicode text and raw codes. Problems go to the document's OnWarning handler.
 */
#include "render/fonts/zpFontResources.h"

#include <algorithm>
#include <cmath>

#include "pdf/zpCstPDFDoc.h"
#include "platform/fonts/zpFontService.h"
#include "platform/fonts/zpProgramGlyphs.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

namespace pv = pdfvalues;

namespace {

// How many codes of a simple font the face has, read as Unicode text or as the codes themselves.
struct TzpCoverage {
    // Codes whose first Unicode character has a glyph in the face.
    int Unicode = 0;
    // Codes that have a glyph when the code value itself is looked up as a character.
    int Codes = 0;
    int SymbolCodes = 0;  // 0xF000 + code
};

// Only codes 0 to 255 with a nonzero width are counted. With FFirstChar 32, widths index 1 is code
// 33.
TzpCoverage CoverageOf(const TzpFontFace& face, const TzpPDFFontObject& record) {
    TzpCoverage coverage;
    for (std::size_t i = 0; i < record.FWidths.size(); ++i) {
        const std::int64_t code = static_cast<std::int64_t>(record.FFirstChar) + static_cast<std::int64_t>(i);
        if (code < 0 || code > 255 || record.FWidths[i] == 0) continue;
        const std::u16string text = record.FEncoding->TextOf(static_cast<std::uint32_t>(code));
        if (!text.empty() && face.GlyphOf(text[0]) != 0) ++coverage.Unicode;
        // Code 0 is not counted, because character 0 does not stand for a glyph.
        if (code > 0 && face.GlyphOf(static_cast<char32_t>(code)) != 0) ++coverage.Codes;
        // Code 65 is looked up as U+F041.
        if (face.GlyphOf(0xF000 + static_cast<char32_t>(code)) != 0) ++coverage.SymbolCodes;
    }
    return coverage;
}

}  // namespace

TzpFontResources::TzpFontResources(TzpCustomPDFDocument& document)
    : TzpFontResources(document, &TzpFontService::Default()) {}

// With no service there are no embedded fonts, so ReadRecord never installs a program, and the
// resolver sees no installed fonts.
TzpFontResources::TzpFontResources(TzpCustomPDFDocument& document, TzpFontService* service)
    : FDocument(document),
      FEmbedded(service ? std::make_unique<TzpEmbeddedFonts>(*service) : nullptr),
      FResolver(service ? TzpFaceResolver::FromFontService(*service) : TzpFaceResolver::WithoutInstalledFonts()) {}

TzpFontResources::~TzpFontResources() = default;

// Returns the index of the first record this call adds, or the unchanged count when no font is
// added.
std::size_t TzpFontResources::LoadPageFonts(const TzpPDFObject* fontResources) {
    const std::size_t first = FFontList.Count();
    const TzpPDFObjectStore* store = &FDocument.Store();
    const TzpPDFDictObject* fonts = pv::DictOf(store, fontResources);
    if (!fonts) return first;
    // Both the dictionary size and the total number of records are capped.
    const int count = std::min(fonts->Count(), kMaxFontsPerDictionary);
    for (int i = 0; i < count && FFontList.Count() < kMaxFontRecords; ++i) {
        const TzpPDFObject* value = fonts->Value(i);
        const TzpPDFDictObject* font = pv::DictOf(store, value);
        if (!font) continue;
        TzpPDFFontPtr read;
        std::uint64_t key = 0;
        if (const auto* reference = Cast<TzpPDFIndirectReference>(value)) {
            // Object 12, generation 0 gives the key 12 << 32.
            key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(reference->ObjectNumber)) << 32) |
                  static_cast<std::uint32_t>(reference->Generation);
            if (const auto it = FRead.find(key); it != FRead.end()) read = it->second;
        }
        if (!read) {
            read = ReadRecord(*font);
            // A direct font dictionary leaves the key at 0, so it is read again every time and
            // never cached.
            if (key) FRead.emplace(key, read);
        }
        // A copy, so that setting the resource name never changes the cached record shared by
        // other names.
        auto record = std::make_shared<TzpPDFFontObject>(*read);
        record->FResourceName = fonts->Key(i)->Value;
        FFontList.Add(std::move(record));
    }
    return first;
}

TzpPDFFontPtr TzpFontResources::ReadRecord(const TzpPDFDictObject& font) {
    auto record = std::make_shared<TzpPDFFontObject>(ReadFontRecord(FDocument, font));
    // Programs of kind fpNone or fpOther are never installed.
    if (FEmbedded && record->FProgram != TzpFontProgram::fpNone && record->FProgram != TzpFontProgram::fpOther) {
        if (const TzpPDFDictObject* descriptor = FontDescriptorOf(&FDocument.Store(), font)) {
            TzpBaseFontName name;
            if (!record->FBaseFont.empty()) name = ParseBaseFont(record->FBaseFont);
            Install(*record, font, *descriptor, name);
        }
    }
    return record;
}

void TzpFontResources::Install(TzpPDFFontObject& record, const TzpPDFDictObject& font,
                               const TzpPDFDictObject& descriptor, const TzpBaseFontName& name) {
    const TzpPDFObjectStore* store = &FDocument.Store();
    const TzpPDFStreamObject* stream = nullptr;
    // The first of the three keys that resolves to a stream wins.
    for (const std::string_view key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
        if ((stream = pv::StreamOf(store, descriptor.Lookup(key)))) break;
    }
    if (!stream) return;
    std::unique_ptr<TzpMemoryStream> program;
    try {
        program = FDocument.DecodeStream(*stream);
    } catch (const std::exception&) {
        return;  // an unreadable program: the text draws with a substitute face
    }
    const Bytes& bytes = program->Data();
    // The registered face's name is what the record later draws with; an empty result means the
    // service refused the bytes.
    const auto face = FEmbedded->Register(bytes, FontFileStem(name));
    if (!face) {
        Warn(record, "cannot be read");
        return;
    }
    record.FInstalled = true;
    record.FInstalledName = *face;
    // A family found by the font's own name (the resolver knows installed
    // and core families, never this document's registrations) draws it
    // in other programs too.
    const TzpFaceResolution portable = FResolver.Resolve(name.Family, record.FSubtype, false);
    if (portable.Matched) record.FPortableFamily = portable.Face;
    const auto flags = pv::IntegerOf(store, descriptor.Lookup("/Flags"));
    record.FPortableGeneric = GenericFamilyOf(name.Family, flags);
    // MapGlyphs fails only for a program without glyphs. The coverage fallback below then runs
    // only for simple fonts that have widths.
    if (MapGlyphs(record, font, bytes, flags.value_or(0))) return;
    if (record.IsType0() || record.FWidths.empty()) return;
    // Subsets often map the font's own codes rather than Unicode: draw what the program has more of.
    const TzpCoverage coverage = CoverageOf(*FEmbedded->Service().Face(*face, false, false), record);
    // For example, Unicode 10, Codes 3 and SymbolCodes 40 give 40 > 10, so codes are drawn at base
    // 0xF000. A tie keeps Unicode text.
    const int codes = std::max(coverage.Codes, coverage.SymbolCodes);
    if (codes > coverage.Unicode) {
        record.FDrawCodes = true;
        // When Codes and SymbolCodes are equal, the plain codes win.
        record.FDrawCodeBase = coverage.SymbolCodes > coverage.Codes ? 0xF000 : 0;
    }
}

bool TzpFontResources::MapGlyphs(TzpPDFFontObject& record, const TzpPDFDictObject& font,
                                 std::span<const std::uint8_t> program, std::int64_t flags) {
    const std::unique_ptr<TzpProgramGlyphs> glyphs = TzpProgramGlyphs::Open(program);
    if (!glyphs || glyphs->GlyphCount() == 0) {
        Warn(record, "has no glyphs that can be drawn");
        return false;
    }
    if (!record.IsType0()) {
        const bool symbolic = (flags & kSymbolicFlag) != 0;
        auto ids = std::make_shared<TzpGlyphIds>(TzpGlyphIds::Simple(*glyphs, *record.FEncoding, symbolic));
        if (record.FWidths.empty()) {
            // Widths the font does not give are the program's own advances.
            record.FFirstChar = 0;
            // Every code starts at the missing width; codes whose glyph has an advance get that
            // advance, rounded.
            record.FWidths.assign(kMaxSimpleWidths, record.FMissingWidth);
            for (std::uint32_t code = 0; code < kMaxSimpleWidths; ++code)
                if (const std::uint32_t glyph = ids->GlyphOf(code, code))
                    if (const auto advance = glyphs->AdvanceOf(glyph))
                        record.FWidths[code] = static_cast<std::int32_t>(std::lround(*advance));
            record.FProgramWidths = true;
        }
        record.FGlyphIds = std::move(ids);
        return true;
    }
    const TzpPDFObjectStore* store = &FDocument.Store();
    // Stays empty when there is no map stream or it cannot be decoded, and Composite still gets
    // it.
    std::vector<std::uint8_t> cidToGid;
    if (const TzpPDFDictObject* descendant = FirstDescendant(store, font)) {
        if (const TzpPDFStreamObject* map = pv::StreamOf(store, descendant->Lookup("/CIDToGIDMap"))) {
            try {
                const std::unique_ptr<TzpMemoryStream> decoded = FDocument.DecodeStream(*map);
                cidToGid.assign(decoded->Data().begin(), decoded->Data().end());
            } catch (const std::exception&) {
                Warn(record, "has an unreadable /CIDToGIDMap");
            }
        }
    }
    record.FGlyphIds = std::make_shared<TzpGlyphIds>(TzpGlyphIds::Composite(*glyphs, cidToGid));
    return true;
}

void TzpFontResources::Warn(const TzpPDFFontObject& record, std::string_view problem) const {
    // Without a handler, problems pass silently.
    if (!FDocument.OnWarning) return;
    // Falls back to the resource name when the font has no BaseFont.
    const std::string name = record.FBaseFont.empty() ? record.FResourceName : record.FBaseFont;
    FDocument.OnWarning(FDocument, "The font program of " + name + " " + std::string(problem) +
                                       ": its text is drawn with a substitute face");
}

}  // namespace tolvane
