// The built-in resources (glyph list, character-collection tables) and the
// built-in tables (widths of the standard fonts, Latin character set): their
// storage, their shape and their telling values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/zpFilters.h"
#include "resources/zpBuiltinTables.h"
#include "resources/zpResources.h"

namespace tolvane {
namespace {

// Splits on every "\r\n" and keeps the piece after the last break, so "a\r\nb" gives "a" and "b",
// text ending in "\r\n" gives a trailing empty line and empty text gives one empty line. The views
// point into text, so the string must outlive the returned vector.
std::vector<std::string_view> SplitCrLf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 2;
    }
}

// Binary search in the stored order, comparing names byte by byte: the value
// text after the ";", or nothing.
std::optional<std::string_view> FindGlyph(const std::vector<std::string_view>& lines, std::string_view name) {
    // Signed bounds let an empty list start with hi = -1 so the loop never runs, and let hi = m -
    // 1 drop below zero at the front without wrapping round.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(lines.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t m = lo + (hi - lo) / 2;
        const std::string_view line = lines[static_cast<std::size_t>(m)];
        const std::size_t semicolon = line.find(';');
        // A probed line with no ";" gives no direction to go in, so the search gives up with no
        // result for any name.
        if (semicolon == std::string_view::npos) return std::nullopt;
        const std::string_view lineName = line.substr(0, semicolon);
        if (lineName == name) return line.substr(semicolon + 1);
        // string_view compares byte by byte, the same order the stored list is checked to have
        // below. Upper-case names therefore sort before lower-case ones, and the search works only
        // while names strictly increase.
        if (lineName > name) hi = m - 1;
        else lo = m + 1;
    }
    return std::nullopt;
}

// Glyph values are checked as upper-case hex and CID range codes as lower-case hex. Each helper
// accepts only its own case, so a digit in the other case fails the format check.
bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "HHHH", "HHHH HHHH", ...: the number of values, or 0 for another text.
int GlyphValueCount(std::string_view values) {
    // Each value takes four digits plus one separator except the last, so n values take 5n - 1
    // characters. For example, "05D3 05B2" has 9 characters, (9 + 1) % 5 == 0, and the result is
    // 2. Empty text gives 1 % 5 != 0, so it returns 0.
    if ((values.size() + 1) % 5 != 0) return 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Positions 4, 9, 14 and so on must be single spaces, and every other position must be a
        // hex digit.
        const bool separator = i % 5 == 4;
        if (separator ? values[i] != ' ' : !IsUpperHex(values[i])) return 0;
    }
    return static_cast<int>((values.size() + 1) / 5);
}

// One table line: codes Low through High map to consecutive CIDs, starting with Cid at Low.
struct CidRange {
    std::uint32_t Low;
    std::uint32_t High;
    std::uint32_t Cid;
};

// One line "<hhhh> <hhhh> cid" with lower-case digits, or nothing.
std::optional<CidRange> ParseCidRange(std::string_view line) {
    // Reads the six characters "<hhhh>" starting at at, with exactly four lower-case digits
    // accumulated in base 16. For example, "<00ff>" gives 255, and a short line or a missing
    // bracket gives nothing.
    auto code = [&](std::size_t at) -> std::optional<std::uint32_t> {
        if (line.size() < at + 6 || line[at] != '<' || line[at + 5] != '>') return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = at + 1; i < at + 5; ++i) {
            if (!IsLowerHex(line[i])) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(line[i] <= '9' ? line[i] - '0' : line[i] - 'a' + 10);
        }
        return value;
    };
    // The layout is fixed: low code at 0 to 5, a space at 6, high code at 7 to 12, a space at 13,
    // and the CID from 14 to the end.
    const auto low = code(0);
    const auto high = code(7);
    // The size test comes before the indexing of positions 6 and 13 in the same condition.
    // Short-circuiting keeps those reads in bounds, and the test also requires at least one CID
    // character.
    if (!low || !high || line.size() < 15 || line[6] != ' ' || line[13] != ' ') return std::nullopt;
    std::uint32_t cid = 0;
    // The CID must consume the rest of the line. A sign, trailing space or other character fails
    // the end check, and a value beyond 32 bits fails with result_out_of_range.
    const auto [end, error] = std::from_chars(line.data() + 14, line.data() + line.size(), cid);
    if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
    return CidRange{*low, *high, cid};
}

// A malformed line is reported as a non-fatal failure and skipped, so the caller's count check
// fails as well. An unknown resource name makes LoadResource throw.
std::vector<CidRange> LoadCidRanges(std::string_view resource) {
    std::vector<CidRange> ranges;
    const std::string text = LoadResource(resource);
    for (const std::string_view line : SplitCrLf(text)) {
        const auto range = ParseCidRange(line);
        if (!range) {
            ADD_FAILURE() << resource << ": malformed line '" << line << "'";
            continue;
        }
        ranges.push_back(*range);
    }
    return ranges;
}

// The CID of a code in ranges sorted by code.
std::optional<std::uint32_t> CidOf(const std::vector<CidRange>& ranges, std::uint32_t code) {
    // With the comparator "code < Low", upper_bound finds the first range that starts after the
    // code, so only the range just before it can hold the code. This needs ranges sorted by Low
    // and not overlapping.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), code,
                                  [](std::uint32_t c, const CidRange& r) { return c < r.Low; });
    // The code lies below the first range.
    if (after == ranges.begin()) return std::nullopt;
    const CidRange& range = *std::prev(after);
    // The code falls in a gap between two ranges, or past the last one.
    if (code > range.High) return std::nullopt;
    // Example: in the identity table, code 0x0105 lands in <0100> <01ff> 256, so the result is 256
    // + (0x105 - 0x100) = 261.
    return range.Cid + (code - range.Low);
}

// --- Storage ------------------------------------------------------------------

TEST(BuiltinResources, EveryResourceIsLevel9ZlibOfCrLfJoinedLines) {
    // For each resource, checks the stored compressed bytes and that inflating them gives exactly
    // what LoadResource returns. It then checks the line structure of that text.
    for (const std::string_view name : kResourceNames) {
        SCOPED_TRACE(std::string(name));
        ASSERT_TRUE(HasResource(name));
        const Bytes packed = CompressedResource(name);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], 0x78);  // deflate, 32K window
        EXPECT_EQ(packed[1], 0xDA);  // best compression
        const std::string text = LoadResource(name);
        EXPECT_EQ(TzpFlateFilter().DecodeString({reinterpret_cast<const char*>(packed.data()), packed.size()}), text);

        // The size and break-count floors reject an empty or truncated resource that would
        // otherwise pass the line checks.
        ASSERT_GT(text.size(), 1000u);
        std::size_t breaks = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Every CR must be followed by LF and every LF preceded by CR, so a bare break of
            // either kind fails at its offset.
            if (text[i] == '\r') {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "CR without LF at " << i;
                ++breaks;
            } else if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at " << i;
            }
        }
        EXPECT_GT(breaks, 200u);
        // back() is safe here because the size assertion above guarantees the text is not empty. A
        // trailing break would also yield an empty last piece, which the loop below rejects.
        EXPECT_NE(text.back(), '\n') << "the last line has no line break";
        for (const std::string_view line : SplitCrLf(text)) ASSERT_FALSE(line.empty());
    }
}

TEST(BuiltinResources, NamesMatchWithoutRegardToCase) {
    // A collection is asked for by registry and ordering, e.g. "AdobeJapan1".
    EXPECT_EQ(LoadResource("AdobeJapan1"), LoadResource("ADOBEJAPAN1"));
    EXPECT_EQ(LoadResource("zppdfglyph"), LoadResource("ZPPDFGLYPH"));
    EXPECT_EQ(CompressedResource("AdobeGB1"), CompressedResource("ADOBEGB1"));
    // Shows that case folding does not merge different collections into one resource.
    EXPECT_NE(LoadResource("ADOBECNS1"), LoadResource("ADOBEGB1"));
}

TEST(BuiltinResources, UnknownNamesRaiseResourceNotFound) {
    // Empty, wrong digit, missing digit, trailing space, leading slash and hyphenated forms are
    // all unknown. Matching is exact apart from case, and the exception message embeds the name as
    // given.
    for (const std::string_view name :
         {std::string_view(""), std::string_view("ADOBEJAPAN2"), std::string_view("ADOBEJAPAN"),
          std::string_view("ADOBEJAPAN1 "), std::string_view("/ADOBEJAPAN1"), std::string_view("Adobe-Japan1")}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(HasResource(name));
        try {
            LoadResource(name);
            ADD_FAILURE() << "no exception";
        } catch (const EResourceNotFound& e) {
            EXPECT_EQ(std::string(e.what()), "Resource not found (" + std::string(name) + ")");
        }
        EXPECT_THROW(CompressedResource(name), EResourceNotFound);
    }
}

// --- Glyph list -----------------------------------------------------------------

TEST(GlyphList, Holds4281EntriesOf81WithSeveralValues) {
    const std::string text = LoadResource("ZPPDFGLYPH");
    const auto lines = SplitCrLf(text);
    ASSERT_EQ(lines.size(), 4281u);
    std::map<int, int> byValueCount;
    for (const std::string_view line : lines) {
        const std::size_t semicolon = line.find(';');
        ASSERT_NE(semicolon, std::string_view::npos) << line;
        const std::string_view name = line.substr(0, semicolon);
        ASSERT_FALSE(name.empty()) << line;
        // Glyph names may hold only letters, digits, "_" and ".".
        for (const char c : name)
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') << line;
        const int count = GlyphValueCount(line.substr(semicolon + 1));
        ASSERT_GT(count, 0) << line;
        ++byValueCount[count];
    }
    // The distribution must add up to the line count: 4200 + 76 + 4 + 1 = 4281.
    EXPECT_EQ(byValueCount, (std::map<int, int>{{1, 4200}, {2, 76}, {3, 4}, {4, 1}}));
}

TEST(GlyphList, NamesStrictlyIncreaseSoBinarySearchFindsEveryEntry) {
    const std::string text = LoadResource("ZPPDFGLYPH");
    const auto lines = SplitCrLf(text);
    ASSERT_EQ(lines.front(), "A;0041");
    ASSERT_EQ(lines.back(), "zukatakana;30BA");
    // Strictly increasing names rule out duplicates and are exactly what FindGlyph's binary search
    // needs.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view before = lines[i - 1].substr(0, lines[i - 1].find(';'));
        const std::string_view name = lines[i].substr(0, lines[i].find(';'));
        ASSERT_LT(before, name) << "line " << i;
    }
    // Each entry must be found at its own place, which checks the search against the whole list
    // and not just a sample.
    for (const std::string_view line : lines) {
        const std::size_t semicolon = line.find(';');
        ASSERT_EQ(FindGlyph(lines, line.substr(0, semicolon)), line.substr(semicolon + 1)) << line;
    }

    // The misses cover an empty name, a prefix-like "Aa", an upper-case variant and a
    // slash-prefixed name. The hits include "euro" and "Euro" as separate entries with one value.
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"A", "0041"},
        {"Euro", "20AC"},
        {"Adieresis", "00C4"},
        {"afii10017", "0410"},
        {"dalethatafpatah", "05D3 05B2"},
        {"zero", "0030"},
        {"", std::nullopt},
        {"a", "0061"},
        {"Aa", std::nullopt},
        {"euro", "20AC"},
        {"EURO", std::nullopt},  // names are case sensitive
        {"zzz", std::nullopt},
        {"/A", std::nullopt},
    };
    for (const auto& [name, value] : cases) EXPECT_EQ(FindGlyph(lines, name), value) << name;
}

TEST(GlyphList, NamesEveryGlyphOfTheLatinCharacterSet) {
    const std::string text = LoadResource("ZPPDFGLYPH");
    const auto lines = SplitCrLf(text);
    // Every Latin character set glyph name must resolve in the glyph list.
    for (const TzpLatinCharRow& row : LatinCharSet()) EXPECT_TRUE(FindGlyph(lines, row.Glyph)) << row.Glyph;
}

// --- Character collections -----------------------------------------------------

TEST(CollectionTables, RangesAscendWithoutOverlapAndCoverTheirCollection) {
    struct Case {
        std::string_view Name;
        std::size_t Lines;
        std::uint32_t CodesCovered;
        std::uint32_t MaxCid;
    };
    const Case cases[] = {
        {"ADOBEIDENTITY", 256, 65536, 65535},
        {"ADOBEJAPAN1", 8533, 9772, 15442},
        {"ADOBEKOREA1", 8394, 17326, 18154},
        {"ADOBECNS1", 16418, 18285, 18845},
        {"ADOBEGB1", 13825, 28840, 29058},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name));
        const auto ranges = LoadCidRanges(c.Name);
        ASSERT_EQ(ranges.size(), c.Lines);
        std::uint32_t covered = 0;
        std::uint32_t maxCid = 0;
        // Ranges must ascend with no overlap. covered adds each range's length, and the CID of a
        // range's last code, Cid + (High - Low), sets maxCid.
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            ASSERT_LE(ranges[i].Low, ranges[i].High) << "line " << i;
            if (i > 0) {
                ASSERT_LT(ranges[i - 1].High, ranges[i].Low) << "line " << i;
            }
            covered += ranges[i].High - ranges[i].Low + 1;
            maxCid = std::max(maxCid, ranges[i].Cid + (ranges[i].High - ranges[i].Low));
        }
        // For the identity table, 256 ranges of 256 codes cover 65536 codes with highest CID
        // 65535, matching its case row.
        EXPECT_EQ(covered, c.CodesCovered);
        EXPECT_EQ(maxCid, c.MaxCid);
    }
}

TEST(CollectionTables, TellingCodes) {
    struct Case {
        std::string_view Name;
        std::uint32_t Code;
        std::optional<std::uint32_t> Cid;
    };
    const Case cases[] = {
        {"ADOBEJAPAN1", 0x3042, 843},    // hiragana a
        {"ADOBEJAPAN1", 0x4E00, 1200},   // the ideograph one
        {"ADOBEJAPAN1", 0x0020, 1},      // space
        {"ADOBEJAPAN1", 0x005C, 97},     // the backslash is the yen sign's CID
        {"ADOBEJAPAN1", 0x001F, std::nullopt},  // control codes are not in the table
        {"ADOBEJAPAN1", 0x0000, std::nullopt},
        {"ADOBEJAPAN1", 0xFFFF, std::nullopt},
        {"ADOBEJAPAN1", 0x0041, 34},
        {"ADOBEKOREA1", 0x0041, 34},
        {"ADOBECNS1", 0x0041, 34},
        {"ADOBEGB1", 0x0041, 34},
        {"ADOBEGB1", 0x0020, 1},
        {"ADOBEGB1", 0x00A5, 22354},
    };
    // Each collection's table is loaded on first use and reused for later cases: operator[]
    // creates an empty vector, which triggers the load.
    std::map<std::string_view, std::vector<CidRange>> tables;
    for (const Case& c : cases) {
        auto& ranges = tables[c.Name];
        if (ranges.empty()) ranges = LoadCidRanges(c.Name);
        EXPECT_EQ(CidOf(ranges, c.Code), c.Cid) << c.Name << " U+" << std::hex << c.Code;
    }
}

TEST(CollectionTables, IdentityIs256BlocksMappingEveryCodeToItself) {
    const std::string text = LoadResource("ADOBEIDENTITY");
    const auto lines = SplitCrLf(text);
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[0], "<0000> <00ff> 0");
    EXPECT_EQ(lines[1], "<0100> <01ff> 256");
    EXPECT_EQ(lines[0xAB], "<ab00> <abff> 43776");
    EXPECT_EQ(lines[255], "<ff00> <ffff> 65280");
    const auto ranges = LoadCidRanges("ADOBEIDENTITY");
    // The loop checks all 65536 codes. code is 32-bit, so the loop can pass 0xFFFF and end.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) ASSERT_EQ(CidOf(ranges, code), code);
}

// --- Width tables ---------------------------------------------------------------

constexpr TzpBuiltinWidths kAllWidthTables[] = {
    TzpBuiltinWidths::bwHelvetica,  TzpBuiltinWidths::bwHelveticaBold, TzpBuiltinWidths::bwHelveticaOblique,
    TzpBuiltinWidths::bwHelveticaBoldOblique, TzpBuiltinWidths::bwTimes, TzpBuiltinWidths::bwTimesBold,
    TzpBuiltinWidths::bwTimesItalic, TzpBuiltinWidths::bwTimesBoldItalic, TzpBuiltinWidths::bwSymbol,
    TzpBuiltinWidths::bwCourier,
};

TEST(BuiltinWidths, SizesAndNames) {
    const std::pair<std::string_view, std::size_t> expected[] = {
        {"Helvetica", 315},  {"Helvetica-Bold", 315},   {"Helvetica-Oblique", 315}, {"Helvetica-BoldOblique", 315},
        {"Times-Roman", 315}, {"Times-Bold", 315},      {"Times-Italic", 315},      {"Times-BoldItalic", 315},
        {"Symbol", 190},     {"Courier", 220},
    };
    // expected is paired by index with kAllWidthTables, so both lists must keep the same order.
    for (std::size_t i = 0; i < std::size(kAllWidthTables); ++i) {
        EXPECT_EQ(BuiltinWidthsName(kAllWidthTables[i]), expected[i].first);
        EXPECT_EQ(BuiltinWidths(kAllWidthTables[i]).size(), expected[i].second) << expected[i].first;
    }
}

TEST(BuiltinWidths, TellingEntries) {
    using W = TzpBuiltinWidths;
    // Entry 32 is the at sign (code 64), 33 "A", 94 "~", 95 the first code above 126 (161).
    struct Case {
        W Table;
        std::size_t Index;
        std::int32_t Width;
    };
    const Case cases[] = {
        {W::bwHelvetica, 32, 1015},     {W::bwHelveticaBold, 32, 975},  {W::bwTimes, 32, 921},
        {W::bwTimesBold, 32, 930},      {W::bwTimesItalic, 32, 920},    {W::bwTimesBoldItalic, 32, 832},
        {W::bwHelvetica, 33, 667},      {W::bwHelveticaBold, 33, 722},  {W::bwTimes, 33, 722},
        {W::bwTimesBold, 33, 722},      {W::bwTimesItalic, 33, 611},    {W::bwTimesBoldItalic, 33, 667},
        {W::bwHelvetica, 94, 584},      {W::bwHelveticaBold, 94, 584},  {W::bwTimes, 94, 541},
        {W::bwTimesBold, 94, 520},      {W::bwTimesItalic, 94, 541},    {W::bwTimesBoldItalic, 94, 570},
        {W::bwHelvetica, 95, 333},      {W::bwTimesItalic, 95, 389},
        {W::bwHelvetica, 0, 278},       {W::bwTimes, 0, 250},           {W::bwCourier, 219, 600},
    };
    for (const Case& c : cases) {
        const auto widths = BuiltinWidths(c.Table);
        // The assertion guards the index before the lookup, so a shorter table fails here instead
        // of reading out of range.
        ASSERT_LT(c.Index, widths.size());
        EXPECT_EQ(widths[c.Index], c.Width) << BuiltinWidthsName(c.Table) << " entry " << c.Index;
    }
}

TEST(BuiltinWidths, SymbolFirstAndLastEntries) {
    const auto symbol = BuiltinWidths(TzpBuiltinWidths::bwSymbol);
    // Taking 16 entries from the front and 5 from the back relies on the Symbol table's 190
    // entries checked above.
    const std::vector<std::int32_t> first(symbol.begin(), symbol.begin() + 16);
    const std::vector<std::int32_t> last(symbol.end() - 5, symbol.end());
    EXPECT_EQ(first, (std::vector<std::int32_t>{250, 333, 713, 500, 549, 833, 778, 439, 333, 333, 500, 549, 250, 549,
                                                 250, 278}));
    EXPECT_EQ(last, (std::vector<std::int32_t>{384, 494, 494, 494, 790}));
}

TEST(BuiltinWidths, ObliqueHelveticaEqualsUprightAndCourierIsMonospaced) {
    // The four-iterator std::equal also compares lengths, so tables of different sizes are never
    // equal.
    auto same = [](TzpBuiltinWidths a, TzpBuiltinWidths b) {
        const auto x = BuiltinWidths(a);
        const auto y = BuiltinWidths(b);
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    };
    EXPECT_TRUE(same(TzpBuiltinWidths::bwHelvetica, TzpBuiltinWidths::bwHelveticaOblique));
    EXPECT_TRUE(same(TzpBuiltinWidths::bwHelveticaBold, TzpBuiltinWidths::bwHelveticaBoldOblique));
    EXPECT_FALSE(same(TzpBuiltinWidths::bwTimes, TzpBuiltinWidths::bwTimesItalic));
    const auto courier = BuiltinWidths(TzpBuiltinWidths::bwCourier);
    EXPECT_TRUE(std::all_of(courier.begin(), courier.end(), [](std::int32_t w) { return w == 600; }));
    for (const TzpBuiltinWidths table : kAllWidthTables) {
        const auto widths = BuiltinWidths(table);
        // Every width of every table must be greater than 0 and no more than 1100.
        EXPECT_TRUE(std::all_of(widths.begin(), widths.end(), [](std::int32_t w) { return w > 0 && w <= 1100; }))
            << BuiltinWidthsName(table);
    }
}

// --- Latin character set ----------------------------------------------------------

TEST(LatinCharSet, RowsInByteOrderOfGlyphName) {
    const auto rows = LatinCharSet();
    // Row order is byte order, so upper-case names precede lower-case ones and "zero" follows
    // "zcaron".
    ASSERT_EQ(rows.size(), 229u);
    EXPECT_EQ(rows[0].Glyph, "A");
    EXPECT_EQ(rows[1].Glyph, "AE");
    EXPECT_EQ(rows[2].Glyph, "Aacute");
    EXPECT_EQ(rows[227].Glyph, "zcaron");
    EXPECT_EQ(rows[228].Glyph, "zero");
    for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LT(rows[i - 1].Glyph, rows[i].Glyph) << i;
}

TEST(LatinCharSet, TellingRows) {
    struct Case {
        std::string_view Glyph;
        int Std, Mac, Win, PDFDoc;
    };
    // Codes are octal, and 0 means the glyph has no code in that encoding.
    const Case cases[] = {
        {"Euro", 0, 0, 0200, 0240},
        {"Lslash", 0350, 0, 0, 0225},
        {"OE", 0352, 0316, 0214, 0226},
        {"A", 0101, 0101, 0101, 0101},
        {"Edieresis", 0, 0350, 0313, 0313},
        {"bullet", 0267, 0245, 0225, 0200},
        {"space", 0040, 0040, 0040, 0040},
    };
    const auto rows = LatinCharSet();
    for (const Case& c : cases) {
        // Rows are found by linear search on the glyph name, and a missing row stops that case.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.Glyph == c.Glyph; });
        ASSERT_NE(row, rows.end()) << c.Glyph;
        EXPECT_EQ(row->Std, c.Std) << c.Glyph;
        EXPECT_EQ(row->Mac, c.Mac) << c.Glyph;
        EXPECT_EQ(row->Win, c.Win) << c.Glyph;
        EXPECT_EQ(row->PDFDoc, c.PDFDoc) << c.Glyph;
    }
}

TEST(LatinCharSet, NoCodeNamesTwoGlyphsInOneEncoding) {
    // A code looked up in a column finds at most one row.
    std::set<int> seen[4];
    // Columns are indexed 0 to 3 as Std, Mac, Win and PDFDoc. The set catches any code used twice
    // within one column.
    std::size_t filled[4] = {};
    for (const TzpLatinCharRow& row : LatinCharSet()) {
        const int codes[4] = {row.Std, row.Mac, row.Win, row.PDFDoc};
        for (int k = 0; k < 4; ++k) {
            // A zero code means the glyph is absent from that encoding, so it is neither checked
            // for duplicates nor counted.
            if (codes[k] == 0) continue;
            EXPECT_TRUE(seen[k].insert(codes[k]).second) << row.Glyph << " column " << k;
            ++filled[k];
        }
    }
    EXPECT_EQ(filled[0], 149u);
    EXPECT_EQ(filled[1], 207u);
    EXPECT_EQ(filled[2], 216u);
    // Every one of the 229 rows has a PDFDoc code, while the other columns leave some rows without
    // one.
    EXPECT_EQ(filled[3], 229u);
}

}  // namespace
}  // namespace tolvane
