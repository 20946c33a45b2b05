// Width tables: a simple font's /Widths, a composite font's /W, the
// built-in tables of the standard fonts, and the choice before each show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/zpPDFObjects.h"
#include "render/fonts/zpFontMatch.h"
#include "render/fonts/zpFontWidths.h"
#include "resources/zpBuiltinTables.h"

namespace tolvane {
namespace {

using W = TzpBuiltinWidths;

// Builds a /W array from numbers and nested lists written as {n, {a, b}} in a small notation.
struct TzpItem {
    // One /W element. It is a number when Number is set and a nested list otherwise, unless Name
    // is set, which MakeW checks first and which gives a name object.
    std::optional<double> Number;
    std::vector<double> List;
    bool Name = false;
};

std::unique_ptr<TzpPDFArrayObject> MakeW(const std::vector<TzpItem>& items) {
    auto w = std::make_unique<TzpPDFArrayObject>();
    for (const TzpItem& item : items) {
        if (item.Name) {
            w->Add(std::make_unique<TzpPDFNameObject>("/Junk"));
        } else if (item.Number) {
            const double v = *item.Number;
            // Whole numbers that fit an integer object are one; the rest are reals.
            if (v >= INT32_MIN && v <= INT32_MAX && v == std::floor(v))
                w->Add(static_cast<std::int32_t>(*item.Number));
            else
                w->Add(std::make_unique<TzpPDFRealObject>(*item.Number));
        } else {
            auto list = std::make_unique<TzpPDFArrayObject>();
            // Entries of a nested list are always reals, so rounding inside lists is tested too.
            for (const double v : item.List) list->Add(std::make_unique<TzpPDFRealObject>(v));
            w->Add(std::move(list));
        }
    }
    return w;
}

// N builds a number item and L a list item.
TzpItem N(double v) { return {v, {}, false}; }
TzpItem L(std::vector<double> v) { return {std::nullopt, std::move(v), false}; }

TEST(FontWidths, OwnWidthsAreIndexedFromFirstChar) {
    const std::vector<std::int32_t> widths = {250, 333, 408};
    struct Case {
        std::int32_t FirstChar;
        std::uint32_t Code;
        std::int32_t Width;
    };
    const Case cases[] = {
        {32, 32, 250}, {32, 34, 408},
        {32, 35, 77},   // past the array: /MissingWidth
        {32, 30, 77},   // below FirstChar: /MissingWidth, never another code's entry
        {0, 2, 408},    {0, 255, 77},
        {-5, 0, 77},    // a negative FirstChar reads nothing it should not: code 0 is entry 5
        {-2, 0, 408},
    };
    for (const Case& c : cases) {
        // The table starts at FirstChar, and 77 is the missing width. For FirstChar −2, code 0 is
        // index 2 and gives 408.
        const TzpWidthTable table = TzpWidthTable::FromFont(c.FirstChar, widths, 77);
        // The same code is passed as both of the first two arguments, with no glyph name.
        EXPECT_EQ(table.WidthOf(c.Code, c.Code, ""), c.Width) << "first " << c.FirstChar << " code " << c.Code;
    }
    // A table built by default has no widths and gives 0 for code 65 even with a glyph name.
    EXPECT_EQ(TzpWidthTable().WidthOf(65, 65, "A"), 0);
    EXPECT_TRUE(TzpWidthTable().Empty());
}

TEST(FontWidths, CidTableFromW) {
    // [1 [500 600] 5 7 250]: entries 0 to 7 are 0, 500, 600, 0, 0, 250, 250, 250.
    const auto w = MakeW({N(1), L({500, 600}), N(5), N(7), N(250)});
    // ParseCidWidths reads the /W array built by MakeW, with null as its second argument.
    const TzpCidWidths widths = ParseCidWidths(*w, nullptr);
    EXPECT_EQ(widths.FirstCID, 1);
    EXPECT_EQ(widths.Widths, (std::vector<std::int32_t>{0, 500, 600, 0, 0, 250, 250, 250}));
    // Nothing here comes near the size limit, so the table is not marked truncated.
    EXPECT_FALSE(widths.Truncated);

    // The default is 1000. CIDs never named, here 0, 3 and any CID past 7, get 1000, while the
    // named ones give their own width.
    const TzpWidthTable table = TzpWidthTable::FromCid(&widths, 1000);
    const std::pair<std::uint32_t, std::int32_t> lookups[] = {{1, 500}, {2, 600}, {3, 1000}, {0, 1000}, {7, 250},
                                                              {8, 1000}, {65535, 1000}};
    for (const auto& [cid, width] : lookups) EXPECT_EQ(table.WidthOf(0, cid, ""), width) << "cid " << cid;
}

TEST(FontWidths, LaterWEntriesReplaceEarlierOnesAndRealsRound) {
    // "10 12 300" sets CIDs 10 to 12 to 300. Then [11 [499.6 0.4]] replaces 11 with 500 and 12
    // with 0. The name is skipped, and "20 20 700.5" gives 701.
    const auto w = MakeW({N(10), N(12), N(300), N(11), L({499.6, 0.4}), TzpItem{std::nullopt, {}, true}, N(20), N(20),
                          N(700.5)});
    const TzpCidWidths widths = ParseCidWidths(*w, nullptr);
    EXPECT_EQ(widths.WidthOf(10), 300);
    EXPECT_EQ(widths.WidthOf(11), 500);
    EXPECT_EQ(widths.WidthOf(12), 0);  // named with width 0: not the default
    EXPECT_EQ(widths.WidthOf(20), 701);
    // CID 13 is never named, so no width is returned and the caller picks the default.
    EXPECT_EQ(widths.WidthOf(13), std::nullopt);
}

// Each case is a /W array whose ranges or start CIDs, taken as written, would grow the table past
// kMaxCidWidthEntries or fall outside the CID space. The table must stay within the given size and
// report truncation as expected.
TEST(FontWidths, HostileWArraysStayBounded) {
    struct Case {
        const char* Name;
        std::vector<TzpItem> Items;
        std::size_t MaxSize;
        bool Truncated;
    };
    std::vector<TzpItem> manyRanges;
    // 3000 ranges, each covering CIDs 0 to 65535, with width i.
    for (int i = 0; i < 3000; ++i) {
        manyRanges.push_back(N(0));
        manyRanges.push_back(N(65535));
        manyRanges.push_back(N(i));
    }
    // For the negative CIDs, the range −10 to −1 is dropped, and [−2 [7 8 9]] keeps only CID 0, so
    // at most one entry. A backwards range and a range with no width add nothing and are not
    // truncation.
    const Case cases[] = {
        {"a range up to 2^32", {N(0), N(4294967295.0), N(500)}, kMaxCidWidthEntries, true},
        {"a start beyond the CIDs", {N(1e12), L({1, 2, 3})}, 0, true},
        {"negative CIDs", {N(-10), N(-1), N(5), N(-2), L({7, 8, 9})}, 1, false},
        {"thousands of full ranges", manyRanges, kMaxCidWidthEntries, true},
        {"a range given backwards", {N(100), N(10), N(5)}, 0, false},
        {"a truncated entry", {N(5), N(9)}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto w = MakeW(c.Items);
        const TzpCidWidths widths = ParseCidWidths(*w, nullptr);
        EXPECT_LE(widths.Widths.size(), c.MaxSize);
        EXPECT_EQ(widths.Truncated, c.Truncated);
        // Widths and Named are parallel arrays and keep the same length.
        EXPECT_EQ(widths.Widths.size(), widths.Named.size());
    }
}

TEST(FontWidths, BuiltinTablesAreReadByGlyph) {
    struct Case {
        W Table;
        std::uint32_t Code;
        std::string_view Glyph;
        std::int32_t Width;
    };
    const Case cases[] = {
        {W::bwHelvetica, 65, "A", 667},           {W::bwHelvetica, 64, "at", 1015},
        {W::bwHelvetica, 0xE9, "eacute", 556},    // an accented letter: its base letter
        {W::bwHelveticaBold, 0xC5, "Aring", 722},
        {W::bwHelvetica, 0x95, "bullet", 350},    // codes from 161 on in StandardEncoding order
        {W::bwHelvetica, 0x97, "emdash", 1000},   {W::bwHelvetica, 0x96, "endash", 556},
        {W::bwHelvetica, 0x92, "quoteright", 222}, {W::bwHelvetica, 0xA1, "exclamdown", 333},
        {W::bwTimes, 0xA1, "exclamdown", 333},    {W::bwTimesItalic, 0xA1, "exclamdown", 389},
        {W::bwTimes, 0xAE, "fi", 556},            {W::bwHelvetica, 0xAE, "fi", 500},
        {W::bwTimes, 0, "Lslash", 611},           {W::bwTimesBold, 126, "asciitilde", 520},
        {W::bwCourier, 0xE9, "eacute", 600},      {W::bwCourier, 7, "", 600},
        {W::bwSymbol, 0x61, "", 631},             // Symbol: by its own codes (alpha)
        {W::bwSymbol, 0x20, "", 250},
    };
    for (const Case& c : cases) {
        // The tables are read by glyph name. The Courier and Symbol cases without a glyph name
        // still find widths, by fixed pitch or by code.
        const TzpWidthTable table = TzpWidthTable::FromBuiltin(c.Table, 0);
        EXPECT_EQ(table.WidthOf(c.Code, c.Code, c.Glyph), c.Width) << BuiltinWidthsName(c.Table) << " " << c.Glyph;
    }
    // Every glyph StandardEncoding has finds an entry inside the tables.
    EXPECT_EQ(CoreWidthIndex("space"), 0u);
    EXPECT_EQ(CoreWidthIndex("at"), 32u);
    EXPECT_EQ(CoreWidthIndex("exclamdown"), 95u);
    EXPECT_EQ(CoreWidthIndex("Euro"), std::nullopt);
    std::size_t highest = 0;
    // Rows with a standard code of 32 or more must all have an entry. A missing one would count as
    // 9999 and fail the check below.
    for (const TzpLatinCharRow& row : LatinCharSet()) {
        if (row.Std >= 32) highest = std::max(highest, CoreWidthIndex(row.Glyph).value_or(9999));
    }
    EXPECT_EQ(highest, 148u);  // 149 encoded glyphs, entries 0 to 148
}

TEST(FontWidths, StandardFontNamesAndAliasesFindTheirTables) {
    const std::pair<std::string, W> cases[] = {
        {"/Helvetica", W::bwHelvetica},
        {"/Helvetica-Bold", W::bwHelveticaBold},
        {"/Helvetica-Oblique", W::bwHelveticaOblique},
        {"/Helvetica-BoldOblique", W::bwHelveticaBoldOblique},
        {"/Times-Roman", W::bwTimes},
        {"/Times-Bold", W::bwTimesBold},
        {"/Times-Italic", W::bwTimesItalic},
        {"/Times-BoldItalic", W::bwTimesBoldItalic},
        {"/Courier", W::bwCourier},
        {"/Courier-BoldOblique", W::bwCourier},
        {"/Symbol", W::bwSymbol},
        {"/ZapfDingbats", W::bwHelvetica},  // no table of its own
        {"/Arial,Bold", W::bwHelveticaBold},
        {"/ArialMT", W::bwHelvetica},
        {"/Arial-ItalicMT", W::bwHelveticaOblique},
        {"/HelveticaNeue-Bold", W::bwHelveticaBold},
        {"/TimesNewRomanPS-BoldItalicMT", W::bwTimesBoldItalic},
        {"/TimesNewRoman,Italic", W::bwTimesItalic},
        {"/TimesNewRomanPSMT", W::bwTimes},
        {"/CourierNewPSMT", W::bwCourier},
        {"/CourierNew,Bold", W::bwCourier},
        {"/SymbolMT", W::bwSymbol},
        {"/ABCDEF+Garamond-Bold", W::bwHelveticaBold},
    };
    for (const auto& [baseFont, table] : cases) {
        // ParseBaseFont splits off the subset tag and the style suffix. StandardWidthsFor then
        // maps the family and style, aliases included, to a core table.
        const TzpBaseFontName name = ParseBaseFont(baseFont);
        EXPECT_EQ(StandardWidthsFor(name.Family, name.Bold, name.Italic), table) << baseFont;
    }
    // FallbackWidthsFor takes bold and then italic, and returns the Helvetica table of that style.
    EXPECT_EQ(FallbackWidthsFor(true, true), W::bwHelveticaBoldOblique);
    EXPECT_EQ(FallbackWidthsFor(false, true), W::bwHelveticaOblique);
}

// Font records made by hand for the choice before each show.
std::shared_ptr<TzpPDFFontObject> Record(std::string subtype, std::string baseFont, std::vector<std::int32_t> widths,
                                         TzpFontEmbedding embedding) {
    // Builds a minimal record under /F1 with an empty encoding, so SelectFont finds it and
    // PrepareWidths has only the widths and names to go on.
    auto record = std::make_shared<TzpPDFFontObject>();
    record->FResourceName = "/F1";
    record->FSubtype = std::move(subtype);
    const TzpBaseFontName name = ParseBaseFont(baseFont);
    record->FFamilyName = name.Family;
    record->FBold = name.Bold;
    record->FItalic = name.Italic;
    record->FWidths = std::move(widths);
    record->FEmbedding = embedding;
    record->FEncoding = std::make_shared<const TzpFontEncoding>();
    return record;
}

TEST(FontWidths, PrepareWidthsChoosesTheTable) {
    using E = TzpFontEmbedding;
    // DifferencesApplied is passed to PrepareWidths. PerGlyph is the value it must return, and
    // Builtin the core table it must choose, if any.
    struct Case {
        const char* Name;
        std::shared_ptr<TzpPDFFontObject> Font;
        bool DifferencesApplied;
        TzpWidthSource Source;
        std::optional<W> Builtin;
        bool PerGlyph;
    };
    // A composite font whose /W holds two entries and names only CID 1.
    auto cidFont = Record("/Type0", "/ABCDEF+MSGothic", {}, E::feSubset);
    auto cidWidths = std::make_shared<TzpCidWidths>();
    cidWidths->Widths = {0, 500};
    cidWidths->Named = {false, true};
    cidFont->FCidWidths = cidWidths;
    const Case cases[] = {
        {"own widths", Record("/TrueType", "/Arial", {500, 600}, E::feNone), false, TzpWidthSource::wsFont, {}, true},
        {"own widths through Differences", Record("/TrueType", "/Arial", {500}, E::feNone), true,
         TzpWidthSource::wsFont, {}, false},
        {"a standard font without widths", Record("/Type1", "/Times-BoldItalic", {}, E::feNone), true,
         TzpWidthSource::wsBuiltin, W::bwTimesBoldItalic, true},
        {"a subset the platform cannot draw, without widths", Record("/Type1", "/ABCDEF+Minion-Bold", {}, E::feSubset),
         false, TzpWidthSource::wsBuiltin, W::bwHelveticaBold, true},
        {"a Times subset counts as drawn by Times New Roman", Record("/Type1", "/ABCDEF+Times-Bold", {}, E::feSubset),
         false, TzpWidthSource::wsBuiltin, W::bwTimesBold, true},
        {"a Type1 subset with widths keeps them", Record("/Type1", "/ABCDEF+Minion-Bold", {480}, E::feSubset), false,
         TzpWidthSource::wsFont, {}, true},
        {"a non-embedded Type1 font with widths keeps them", Record("/Type1", "/Garamond", {480}, E::feNone), false,
         TzpWidthSource::wsFont, {}, true},
        {"a composite font with /W", cidFont, false, TzpWidthSource::wsCid, {}, true},
        {"a composite font without /W", Record("/Type0", "/X", {}, E::feNone), false, TzpWidthSource::wsCid, {}, true},
    };
    // The resolver knows only Arial and Times New Roman, so the Minion subset case falls to the
    // Helvetica Bold table, while the Times subset keeps the Times table.
    const TzpFaceResolver resolver({"Arial", "Times New Roman"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TzpPDFFontList list;
        list.Add(c.Font);
        TzpSelectedFont font = SelectFont(list, "/F1", 10, resolver);
        // PrepareWidths fills the selected font's width table and returns whether the widths go
        // glyph by glyph.
        EXPECT_EQ(PrepareWidths(font, c.DifferencesApplied), c.PerGlyph);
        EXPECT_EQ(font.Widths.Source(), c.Source);
        EXPECT_EQ(font.Widths.Builtin(), c.Builtin);
    }
}

TEST(FontWidths, CompositeFontsAdvanceByCidWithTheDefaultWidth) {
    auto font = Record("/Type0", "/X", {}, TzpFontEmbedding::feNone);
    font->FDefaultWidth = 900;
    auto widths = std::make_shared<TzpCidWidths>();
    widths->Widths = {0, 0, 333};
    widths->Named = {false, false, true};
    font->FCidWidths = widths;
    TzpPDFFontList list;
    list.Add(font);
    TzpSelectedFont selected = SelectFont(list, "/F1", 10, TzpFaceResolver({}));
    PrepareWidths(selected, false);
    // CID 2 is named with 333. CID 1 has an entry but is not named, and CID 0x4E00 lies past the
    // table, so both take the default 900.
    EXPECT_EQ(selected.Widths.WidthOf(0x0002, 2, ""), 333);
    EXPECT_EQ(selected.Widths.WidthOf(0x0001, 1, ""), 900);
    EXPECT_EQ(selected.Widths.WidthOf(0x4E00, 0x4E00, ""), 900);
}

}  // namespace
}  // namespace tolvane
