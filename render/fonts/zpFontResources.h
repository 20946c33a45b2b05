// The fonts of a document during one conversion: the records of the page
// being interpreted (FontList), the embedded programs registered so far,
// and the records already read, by font object, so that a font shared by
// many pages is read, mapped and registered once.
//
// The page renderer makes one TzpFontResources per document and conversion
// and keeps it until the writers are done; per page it calls LoadPageFonts
// with the page's /Font resources (form XObjects and widgets add theirs as
// they run), runs the content, then ClearFontList. Text extraction does the
// same. The content parser selects fonts from FontList() with SelectFont
// (zpFontMatch.h), using FaceResolver().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>

#include "render/fonts/zpEmbeddedFonts.h"
#include "render/fonts/zpFontMatch.h"
#include "render/fonts/zpPDFFontObject.h"

namespace tolvane {

class TzpCustomPDFDocument;
class TzpPDFDictObject;
class TzpPDFObject;
class TzpPDFObjectStore;
class TzpFontService;

// Entries one /Font dictionary may add, and records the list may hold (a
// form XObject drawn again and again adds its fonts each time): hostile
// resources cannot make the list grow without bound. Entries beyond are
// ignored, and the content that names them draws with the fallback face.
inline constexpr int kMaxFontsPerDictionary = 4096;
inline constexpr std::size_t kMaxFontRecords = std::size_t{1} << 16;

// The font descriptor's /Flags bit of a font whose glyphs are outside the standard Latin set.
inline constexpr std::int64_t kSymbolicFlag = 4;

class TzpFontResources {
public:
    // With the program's font service.
    explicit TzpFontResources(TzpCustomPDFDocument& document);
    // With the given service; with none the records are read for their
    // encodings and widths only: no program is registered and faces resolve
    // without asking the platform (TzpFaceResolver::WithoutInstalledFonts),
    // for runs that never draw text.
    TzpFontResources(TzpCustomPDFDocument& document, TzpFontService* service);
    ~TzpFontResources();
    TzpFontResources(const TzpFontResources&) = delete;
    TzpFontResources& operator=(const TzpFontResources&) = delete;

    // Appends one record per entry of a /Font resource dictionary (given
    // directly or by reference; none adds nothing), in the dictionary's
    // order; entries that are not dictionaries add no record. Returns the
    // index of the first record added (pass it to SelectFont as PreferFrom
    // while that form XObject runs).
    std::size_t LoadPageFonts(const TzpPDFObject* fontResources);

    const TzpPDFFontList& FontList() const { return FFontList; }
    // Empties the list of records (after each page); registrations and the
    // records read stay for the next pages.
    void ClearFontList() { FFontList.Clear(); }
    // Drops the records from index `count` on: a form XObject's, when it has run.
    void TruncateFontList(std::size_t count) { FFontList.Truncate(count); }

    // The installed faces as seen when this object was made (and the
    // programs registered since, which SelectFont finds by record).
    const TzpFaceResolver& FaceResolver() const { return FResolver; }
    // The registrations; none without a font service.
    TzpEmbeddedFonts* EmbeddedFonts() { return FEmbedded.get(); }

private:
    TzpPDFFontPtr ReadRecord(const TzpPDFDictObject& font);
    void Install(TzpPDFFontObject& record, const TzpPDFDictObject& font, const TzpPDFDictObject& descriptor,
                 const TzpBaseFontName& name);

    // The glyph of every code and, for a simple font without /Widths, the
    // program's advances; false when the font library cannot read the program.
    bool MapGlyphs(TzpPDFFontObject& record, const TzpPDFDictObject& font, std::span<const std::uint8_t> program,
                   std::int64_t flags);
    // Tells the document's warning handler about a font whose program cannot be used.
    void Warn(const TzpPDFFontObject& record, std::string_view problem) const;

    TzpCustomPDFDocument& FDocument;
    std::unique_ptr<TzpEmbeddedFonts> FEmbedded;
    TzpFaceResolver FResolver;
    TzpPDFFontList FFontList;
    std::unordered_map<std::uint64_t, TzpPDFFontPtr> FRead;  // by object number and generation
};

// The first of a Type0 font's /DescendantFonts; null for other fonts.
const TzpPDFDictObject* FirstDescendant(const TzpPDFObjectStore* store, const TzpPDFDictObject& font);
// The font descriptor of a font: its first descendant's for a Type0 font.
const TzpPDFDictObject* FontDescriptorOf(const TzpPDFObjectStore* store, const TzpPDFDictObject& font);

// Reads one font dictionary into a record (without its resource name and
// without registering its program). Used by TzpFontResources; exposed for tests.
TzpPDFFontObject ReadFontRecord(TzpCustomPDFDocument& document, const TzpPDFDictObject& font);

}  // namespace tolvane
