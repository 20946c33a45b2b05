// ToUnicode maps and the CMap reader: the entry forms, code lengths,
// overlapping entries, malformed and hostile maps.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/fonts/zpCMap.h"
#include "render/fonts/zpToUnicode.h"
#include "tests/render/text_test_support.h"

namespace tolvane {
namespace {

// Wraps an entry body in a complete CMap with one codespace range from <0000> to <FFFF>, so the
// codes in the body's entries are two bytes long; the one-byte case below passes its own text
// instead of using this.
std::string Block(const std::string& body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "/CMapName /Test def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           body + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// One map and the codes to look up in it; each expected text is compared on its own, so a case can
// check codes both inside and just outside its entries.
struct TzpMapCase {
    const char* Name;
    std::string CMap;
    std::vector<std::pair<std::uint32_t, std::optional<std::u16string>>> Expect;  // nothing: unmapped
};

// Worked example for a counting range: <0003> <0005> <0041> maps code 4 to 0x41 + (4 - 3) = 0x42,
// "B". In the wrapping case code 2 gives 0xFFFF + 1, which wraps to 0x0000 and yields one NUL unit
// rather than carrying into a second unit.
TEST(ToUnicodeCMap, EntryFormsMapTheirCodes) {
    const TzpMapCase cases[] = {
        {"bfchar", Block("2 beginbfchar\n<0003> <0041>\n<0004> <00C4>\nendbfchar"),
         {{3, u"A"}, {4, u"\u00C4"}, {5, std::nullopt}}},
        {"bfrange counts up from its destination", Block("1 beginbfrange\n<0003> <0005> <0041>\nendbfrange"),
         {{2, std::nullopt}, {3, u"A"}, {4, u"B"}, {5, u"C"}, {6, std::nullopt}}},
        {"bfrange with an array of destinations",
         Block("1 beginbfrange\n<0003> <0005> [<0061> <0062> <0063>]\nendbfrange"),
         {{3, u"a"}, {4, u"b"}, {5, u"c"}}},
        {"an array shorter than its range names only its codes",
         Block("1 beginbfrange\n<0010> <0013> [<0061> <0062>]\nendbfrange"),
         {{0x10, u"a"}, {0x11, u"b"}, {0x12, std::nullopt}}},
        {"a ligature keeps every character", Block("1 beginbfchar\n<0007> <006600660069>\nendbfchar"),
         {{7, u"ffi"}}},
        {"a surrogate pair is one character above U+FFFF",
         Block("1 beginbfchar\n<0008> <D83DDE00>\nendbfchar"), {{8, u"\U0001F600"}}},
        {"a range of surrogate pairs counts up in the low unit",
         Block("1 beginbfrange\n<0020> <0021> <D835DC00>\nendbfrange"), {{0x20, u"\U0001D400"}, {0x21, u"\U0001D401"}}},
        {"16-bit arithmetic wraps at FFFF", Block("1 beginbfrange\n<0001> <0002> <FFFF>\nendbfrange"),
         {{1, u"\uFFFF"}, {2, std::u16string(1, u'\0')}}},
        {"one-byte source codes", "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                  "2 beginbfchar\n<41> <0391>\n<42> <0392>\nendbfchar\n",
         {{0x41, u"\u0391"}, {0x42, u"\u0392"}}},
        {"lower-case digits and blanks inside tokens", Block("1 beginbfchar\n<00 0a> <00 e9>\nendbfchar"),
         {{0x0A, u"\u00E9"}}},
        {"several entries on one line", Block("2 beginbfchar <0001> <0031> <0002> <0032> endbfchar"),
         {{1, u"1"}, {2, u"2"}}},
        {"a glyph name as destination", Block("1 beginbfchar\n<0009> /Adieresis\nendbfchar"), {{9, u"\u00C4"}}},
        {"comments are skipped", Block("% a comment <0001> <0058>\n1 beginbfchar\n<0001> <0059> % tail\nendbfchar"),
         {{1, u"Y"}}},
    };
    for (const TzpMapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto map = ReadToUnicodeCMap(c.CMap);
        for (const auto& [code, text] : c.Expect) {
            std::u16string got;
            // AppendTo adds the mapped text to the end of got and reports whether the code is
            // mapped; got is new for each code, so it holds only that code's text.
            const bool mapped = map->AppendTo(code, got);
            EXPECT_EQ(mapped, text.has_value()) << "code " << code;
            EXPECT_EQ(got, text.value_or(u"")) << "code " << code;
        }
    }
}

// Each range counts from its own start even where an earlier entry hides part of it: the first
// range gives code 3 'a' + 2 = 'c', and the last gives 0x10 the value '0' + 16 = '@'.
TEST(ToUnicodeCMap, FirstEntryReadWinsWhereEntriesOverlap) {
    const auto map = ReadToUnicodeCMap(Block("1 beginbfchar\n<0004> <0058>\nendbfchar\n"
                                             "1 beginbfrange\n<0001> <0008> <0061>\nendbfrange\n"
                                             "1 beginbfrange\n<0000> <0010> <0030>\nendbfrange\n"));
    EXPECT_EQ(map->Lookup(4), u"X");      // the bfchar came first
    EXPECT_EQ(map->Lookup(3), u"c");      // then the first range
    EXPECT_EQ(map->Lookup(8), u"h");
    EXPECT_EQ(map->Lookup(0), u"0");      // the last range only where nothing else maps
    EXPECT_EQ(map->Lookup(9), u"9");
    EXPECT_EQ(map->Lookup(0x10), u"@");
}

// Bytes is the length of each codespace range's codes: <00> <80> gives one byte and <8140> <9FFC>
// gives two.
TEST(ToUnicodeCMap, CodeSpacesAndEntryLengthsAreReported) {
    const auto mixed = ReadToUnicodeCMap(
        "2 begincodespacerange\n<00> <80>\n<8140> <9FFC>\nendcodespacerange\n"
        "1 beginbfchar\n<8140> <3000>\nendbfchar\n1 beginbfchar\n<41> <0041>\nendbfchar\n");
    ASSERT_EQ(mixed->Codespaces().size(), 2u);
    EXPECT_EQ(mixed->Codespaces()[0].Bytes, 1);
    EXPECT_EQ(mixed->Codespaces()[1].Bytes, 2);
    EXPECT_FALSE(mixed->LastEntryTwoByte());  // the last entry read has a one-byte code
    EXPECT_EQ(mixed->Lookup(0x8140), u"\u3000");

    const auto twoByte = ReadToUnicodeCMap(Block("1 beginbfchar\n<0041> <0041>\nendbfchar"));
    // The two-byte codespace from Block and the <0041> source both make two the reported length.
    EXPECT_TRUE(twoByte->LastEntryTwoByte());
    EXPECT_EQ(twoByte->TypicalCodeBytes(), 2);
}

TEST(ToUnicodeCMap, ReadCodeFollowsTheCodeSpaceRanges) {
    // Two one-byte ranges around one two-byte range, so the first byte decides the length; 0xFF
    // lies in none of them.
    const std::vector<TzpCodeRange> spaces = {{0x00, 0x80, 1}, {0x8140, 0x9FFC, 2}, {0xA0, 0xDF, 1}};
    struct Case {
        std::string Bytes;
        // Offset in Bytes at which reading starts; the last case starts past a one-byte "A".
        std::size_t Pos;
        std::uint32_t Code;
        int Length;
    };
    const Case cases[] = {
        {"A", 0, 0x41, 1},
        {"\x81\x40", 0, 0x8140, 2},
        {"\xA5", 0, 0xA5, 1},
        {"\x81\x20", 0, 0x8120, 2},  // second byte outside: the range whose first byte matches decides the length
        {"\x81", 0, 0x8100, 2},      // cut short: the missing byte reads as 0
        {"\xFF", 0, 0xFF, 1},        // no range at all: the fallback length
        {"A\x81\x40", 1, 0x8140, 2},
    };
    for (const Case& c : cases) {
        // The last argument is the fallback length, used where no range matches the first byte.
        // For example, "\xFF" reads as code 0xFF of one byte, and with no ranges and a fallback of
        // 2, "\x12\x34" reads as 0x1234.
        const TzpReadCode code = ReadCode(spaces, c.Bytes, c.Pos, 1);
        EXPECT_EQ(code.Code, c.Code) << c.Bytes;
        EXPECT_EQ(code.Bytes, c.Length) << c.Bytes;
    }
    // Without ranges codes have the fallback length.
    EXPECT_EQ(ReadCode({}, "\x12\x34", 0, 2).Code, 0x1234u);
}

TEST(ToUnicodeCMap, MalformedMapsKeepWhatCanBeRead) {
    // The map has no codespace block, yet its four-hex-digit codes are still looked up as the
    // numbers they spell.
    const auto map = ReadToUnicodeCMap(
        "begincmap 3 beginbfchar\n<0001> <0041>\n<0002>\n<0003> <0043>\njunk <0004> <0044>\nendbfchar\n"
        "1 beginbfrange\n<0009> <0005> <0061>\n<0010>\nendbfrange\n"
        "1 beginbfchar\n<0123456789> <0045>\n<0006> <0046>\n"  // a five-byte code is no code; no end word
        "1 beginbfrange <0020> <0021> [<0078>");                  // the data ends inside an array
    EXPECT_EQ(map->Lookup(1), u"A");
    EXPECT_EQ(map->Lookup(2), u"");   // incomplete line dropped
    EXPECT_EQ(map->Lookup(3), u"C");  // the next line still read
    EXPECT_EQ(map->Lookup(4), u"D");  // a stray token before an entry is skipped
    EXPECT_EQ(map->Lookup(5), u"");   // a range whose end is below its start maps nothing
    EXPECT_EQ(map->Lookup(6), u"F");
    // The unterminated array still gives its one value to 0x20; 0x21 has no value left and stays
    // unmapped.
    EXPECT_EQ(map->Lookup(0x20), u"x");
    EXPECT_EQ(map->Lookup(0x21), u"");

    // Empty input and input made only of unbalanced delimiters give an empty map rather than a
    // failure.
    EXPECT_TRUE(ReadToUnicodeCMap("")->Empty());
    EXPECT_TRUE(ReadToUnicodeCMap("beginbfchar <<<<>>>> ((( endbfchar [[[ ]")->Empty());
}

// A range over every 32-bit code, then 2000 ranges over every 16-bit code. Because the first range
// read wins, all the later ones are hidden; the test relies on lookups not walking each code of
// these ranges.
TEST(ToUnicodeCMap, HostileRangesCostNothingPerCode) {
    std::string body = "1 beginbfrange\n<00000000> <FFFFFFFF> <0041>\nendbfrange\n";
    for (int i = 0; i < 2000; ++i) body += "1 beginbfrange\n<0000> <FFFF> <0030>\nendbfrange\n";
    const auto map = ReadToUnicodeCMap(body);
    EXPECT_EQ(map->Lookup(0), u"A");
    // Only the low 16 bits of the offset reach the destination: code 0xFFFFFFFF is offset
    // 0xFFFFFFFF from 0, and 0x41 + 0xFFFF truncates to 0x0040. Likewise 0x12345678 gives 0x41 +
    // 0x5678 = 0x56B9.
    EXPECT_EQ(map->Lookup(0xFFFFFFFF), std::u16string(1, static_cast<char16_t>(0x0041 + 0xFFFF)));
    EXPECT_EQ(map->Lookup(0x12345678), std::u16string(1, static_cast<char16_t>(0x0041 + 0x5678)));
}

TEST(ToUnicodeCMap, EntryCountIsCapped) {
    std::string body;
    const std::size_t lines = kMaxCMapEntries + 10;
    // Each line is 14 bytes, so 18 per line reserves enough for the whole body in one step.
    body.reserve(lines * 18);
    body += "beginbfchar\n";
    for (std::size_t i = 0; i < lines; ++i) body += "<0041> <0042>\n";
    body += "endbfchar\n";
    // kMaxCMapEntries + 10 identical bfchar lines: ParseCMap keeps exactly the cap and flags the
    // rest as cut off through Truncated.
    const TzpCMapData data = ParseCMap(body);
    EXPECT_TRUE(data.Truncated);
    EXPECT_EQ(data.BfEntries.size(), kMaxCMapEntries);

    // One range whose array has 10 values more than kMaxCMapArrayValues: the entry is kept, but
    // its array is cut to the cap and Truncated is set.
    std::string array = "beginbfrange\n<0000> <FFFFFFFF> [";
    for (std::size_t i = 0; i < kMaxCMapArrayValues + 10; ++i) array += "<41>";
    array += "]\nendbfrange\n";
    const TzpCMapData arrays = ParseCMap(array);
    EXPECT_TRUE(arrays.Truncated);
    ASSERT_EQ(arrays.BfEntries.size(), 1u);
    EXPECT_EQ(arrays.BfEntries[0].Array.size(), kMaxCMapArrayValues);
}

TEST(ToUnicodeCMap, CidBlocksAndUseCMapAreRead) {
    const TzpCMapData data = ParseCMap(
        "/Adobe-Japan1-6 usecmap\n/WMode 1 def\n1 begincodespacerange <8140> <FCFC> endcodespacerange\n"
        "1 begincidrange\n<8140> <817E> 633\nendcidrange\n1 begincidchar\n<8180> 700\nendcidchar\n");
    // The usecmap name is stored without its leading slash.
    EXPECT_EQ(data.UseCMap, "Adobe-Japan1-6");
    EXPECT_EQ(data.WMode, 1);
    ASSERT_EQ(data.CidEntries.size(), 2u);
    EXPECT_EQ(data.CidEntries[0].Codes.Lo, 0x8140u);
    EXPECT_EQ(data.CidEntries[0].Codes.Hi, 0x817Eu);
    EXPECT_EQ(data.CidEntries[0].Cid, 633u);
    EXPECT_EQ(data.CidEntries[1].Codes.Lo, 0x8180u);
    EXPECT_EQ(data.CidEntries[1].Cid, 700u);
    // Only cid blocks are present, so the bf list stays empty; the two kinds of entry are kept
    // apart.
    EXPECT_TRUE(data.BfEntries.empty());
}

// The interval set against a direct model: the first range that names a code owns it.
TEST(ToUnicodeIntervals, AgreeWithFirstMatchOverRandomRanges) {
    // The fixed seed makes every round repeatable, so a failure reported by round and code can be
    // replayed.
    std::mt19937 random(20240607);
    for (int round = 0; round < 200; ++round) {
        std::vector<TzpCodeRange> ranges;
        // Between 1 and 40 ranges per round. lo lies in 0..119, and hi is lo plus 0..5, or plus
        // 0..59 one time in four, so the ranges overlap often. Codes 0..199 also include codes
        // that no range covers.
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t lo = random() % 120;
            const std::uint32_t hi = lo + random() % (random() % 4 == 0 ? 60 : 6);
            ranges.push_back({lo, hi, 2});
        }
        const TzpCodeIntervals intervals = TzpCodeIntervals::Build(ranges);
        for (std::uint32_t code = 0; code < 200; ++code) {
            std::optional<std::uint32_t> expected;
            // The direct model: scan the ranges in order and take the index of the first one that
            // contains the code.
            for (std::size_t i = 0; i < ranges.size() && !expected; ++i) {
                if (code >= ranges[i].Lo && code <= ranges[i].Hi) expected = static_cast<std::uint32_t>(i);
            }
            // Find gives null where no range covers the code; otherwise the piece's Entry must be
            // that first range's index.
            const TzpCodeIntervals::TzpPiece* piece = intervals.Find(code);
            ASSERT_EQ(piece != nullptr, expected.has_value()) << "round " << round << " code " << code;
            if (piece) {
                ASSERT_EQ(piece->Entry, *expected) << "round " << round << " code " << code;
            }
        }
        // Pieces are disjoint and ordered.
        const auto& pieces = intervals.Pieces();
        // Strictly ordered: each piece ends before the next begins, so no code lies in two pieces.
        for (std::size_t i = 1; i < pieces.size(); ++i) ASSERT_LT(pieces[i - 1].Hi, pieces[i].Lo);
    }
}

TEST(ToUnicodeIntervals, ExtremeCodesDoNotOverflow) {
    // Range 0 covers FFFFFFF0..FFFFFFFF and range 1 covers everything else, so ranges 2 and 3 are
    // wholly hidden. That leaves two pieces: 0..FFFFFFEF owned by range 1, and FFFFFFF0..FFFFFFFF
    // owned by range 0. Any step to Hi + 1 at FFFFFFFF would wrap to 0.
    const TzpCodeIntervals intervals = TzpCodeIntervals::Build(
        {{0xFFFFFFF0, 0xFFFFFFFF, 4}, {0, 0xFFFFFFFF, 4}, {0, 0, 4}, {0xFFFFFFFF, 0xFFFFFFFF, 4}});
    ASSERT_NE(intervals.Find(0xFFFFFFFF), nullptr);
    EXPECT_EQ(intervals.Find(0xFFFFFFFF)->Entry, 0u);
    EXPECT_EQ(intervals.Find(0xFFFFFFEF)->Entry, 1u);
    EXPECT_EQ(intervals.Find(0)->Entry, 1u);
    EXPECT_EQ(intervals.Pieces().size(), 2u);
}

}  // namespace
}  // namespace tolvane
