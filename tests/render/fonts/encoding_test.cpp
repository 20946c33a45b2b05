// Font encodings: base encodings, /Differences, the built-in symbol
// encodings, glyph names, and the codes and CIDs of composite fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/fonts/zpCharCollections.h"
#include "render/fonts/zpGlyphList.h"
#include "render/fonts/zpPDFEncoding.h"
#include "render/fonts/zpPredefinedCMap.h"
#include "tests/render/text_test_support.h"

namespace tolvane {
namespace {

using test::OneFontDoc;
using test::Utf8;

// One code and the text it should give, as UTF-16.
struct TzpCodeCase {
    std::uint32_t Code;
    std::u16string Text;
};

// Checks TextOf for each code; a failure prints the code in hex and the text actually got as
// UTF-8.
void ExpectCodes(const TzpFontEncoding& encoding, const std::vector<TzpCodeCase>& cases) {
    for (const TzpCodeCase& c : cases)
        EXPECT_EQ(encoding.TextOf(c.Code), c.Text) << "code 0x" << std::hex << c.Code << ": got "
                                                   << Utf8(encoding.TextOf(c.Code));
}

// Each named /Encoding sets Kind and KindNamed on a simple, not composite, encoding, and the
// sample codes pick out where the tables differ.
TEST(EncodingBase, NamedEncodingsGiveTheGlyphsOfTheirCodes) {
    struct Case {
        std::string Encoding;
        TzpEncodingKind Kind;
        std::vector<TzpCodeCase> Codes;
    };
    const Case cases[] = {
        {"/WinAnsiEncoding", TzpEncodingKind::ekWinAnsi,
         {{0x41, u"A"}, {0x80, u"\u20AC"}, {0x8A, u"\u0160"}, {0xE9, u"\u00E9"}, {0x93, u"\u201C"}}},
        // MacRoman bytes 0x80 to 0x9F are MacRoman letters, not Windows-1252 characters.
        {"/MacRomanEncoding", TzpEncodingKind::ekMacRoman,
         {{0xE8, u"\u00CB"}, {0x8A, u"\u00E4"}, {0xA5, u"\u2022"}, {0x41, u"A"}, {0xDB, u"\u00A4"}}},
        // Standard has glyphs WinAnsi lacks (Lslash), and its own quotes and ligatures.
        {"/StandardEncoding", TzpEncodingKind::ekStandard,
         {{0xE8, u"\u0141"}, {0x27, u"\u2019"}, {0x60, u"\u2018"}, {0xAE, u"\uFB01"}, {0x80, u""}}},
        {"/PDFDocEncoding", TzpEncodingKind::ekPDFDoc,
         {{0xA0, u"\u20AC"}, {0x18, u"\u02D8"}, {0x41, u"A"}, {0x96, u"\u0152"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Encoding);
        const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding " + c.Encoding + " >>");
        // Loads the encoding of resource /F1 from the one-font document.
        const auto encoding = doc.Encoding("/F1", "Helvetica");
        EXPECT_EQ(encoding->Kind(), c.Kind);
        EXPECT_TRUE(encoding->KindNamed());
        EXPECT_FALSE(encoding->Composite());
        ExpectCodes(*encoding, c.Codes);
    }
}

TEST(EncodingBase, UnknownOrMissingEncodingIsWinAnsi) {
    // No entry, an unknown name, a dictionary with neither BaseEncoding nor Differences, and a
    // number all fall back to WinAnsi; KindNamed stays false since none of them names an encoding.
    for (const std::string entry : {"", "/Encoding /FontSpecific", "/Encoding << /Type /Encoding >>", "/Encoding 12"}) {
        SCOPED_TRACE(entry);
        const auto doc = OneFontDoc("<< /Type /Font /Subtype /TrueType /BaseFont /Arial " + entry + " >>");
        const auto encoding = doc.Encoding("/F1", "Arial");
        EXPECT_EQ(encoding->Kind(), TzpEncodingKind::ekWinAnsi);
        EXPECT_FALSE(encoding->KindNamed());
        ExpectCodes(*encoding, {{0x80, u"\u20AC"}, {0xFC, u"\u00FC"}});
    }
}

// GlyphNameOf takes a Differences name first (0x42), otherwise the base MacRoman name (0x41,
// 0xE8), and gives an empty name for a code with no glyph (0x01).
TEST(EncodingBase, GlyphNamesOfCodesFollowTheEncoding) {
    const auto doc = OneFontDoc(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /MacRomanEncoding "
        "/Differences [ 66 /Bdotaccent ] >> >>");
    const auto encoding = doc.Encoding("/F1", "Times");
    EXPECT_EQ(encoding->GlyphNameOf(0x41), "A");
    EXPECT_EQ(encoding->GlyphNameOf(0x42), "Bdotaccent");
    EXPECT_EQ(encoding->GlyphNameOf(0xE8), "Edieresis");
    EXPECT_EQ(encoding->GlyphNameOf(0x01), "");
    // 0350 is octal for 232, that is 0xE8, the Standard code for Lslash; WinAnsi has no Lslash, so
    // 0.
    EXPECT_EQ(BaseEncodingCode(TzpEncodingKind::ekStandard, "Lslash"), 0350);
    EXPECT_EQ(BaseEncodingCode(TzpEncodingKind::ekWinAnsi, "Lslash"), 0);
    // 0240 is octal for 160, that is 0xA0, which WinAnsi names space.
    EXPECT_EQ(BaseEncodingGlyph(TzpEncodingKind::ekWinAnsi, 0240), "space");
}

// One start code, then each name takes the next code, 65 to 74. uni20AC gives one character and
// u1F600 a surrogate pair; f_f_i gives its components; A.sc drops the suffix; uni00410042 gives
// two characters; a123 and g3 are unknown, so codes 70 and 74 keep F and J.
TEST(EncodingDifferences, NamesReplaceTheBaseEncoding) {
    const auto doc = OneFontDoc(
        "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding << /Type /Encoding /Differences "
        "[ 65 /Adieresis /Bdotaccent /uni20AC /u1F600 /f_f_i /a123 /dalethatafpatah /A.sc /uni00410042 /g3 ] >> >>");
    const auto encoding = doc.Encoding("/F1", "Arial");
    EXPECT_TRUE(encoding->HasDifferences());
    ExpectCodes(*encoding, {
                               {65, u"\u00C4"},
                               {66, u"\u1E02"},
                               {67, u"\u20AC"},
                               {68, u"\U0001F600"},
                               {69, u"ffi"},
                               {70, u"F"},  // a name the glyph list does not know keeps its code's character
                               {71, u"\u05D3\u05B2"},  // a name with two values gives both
                               {72, u"A"},
                               {73, u"AB"},
                               {74, u"J"},
                               {75, u"K"},  // past the array: the base encoding
                           });
}

// FindDifferencesName returns the name with its slash, or "-1" when no entry matches. Each number
// restarts the count: 100 /d 101 /e gives codes 100 and 101, 50 /two gives 50, and the trailing
// numbers 7 5 name nothing.
TEST(EncodingDifferences, FindDifferencesNameWalksTheArray) {
    const auto doc = OneFontDoc(
        "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << /Differences "
        "[ 100 /d 101 /e 50 /two 65 /A 65 /B 300 /big 7 5 ] >> >>");
    const auto encoding = doc.Encoding("/F1");
    const TzpDifferences& differences = encoding->Differences();
    EXPECT_EQ(differences.FindDifferencesName(100), "/d");
    EXPECT_EQ(differences.FindDifferencesName(50), "/two");  // an entry after a higher code still counts
    EXPECT_EQ(differences.FindDifferencesName(65), "/B");    // the later entry for a code wins
    EXPECT_EQ(differences.FindDifferencesName(65 + 256), "/B");  // the low 8 bits are used
    EXPECT_EQ(differences.FindDifferencesName(66), "-1");
    // 300 less 256 is 44, so the "-1" here shows /big was dropped rather than stored by its low 8
    // bits, unlike the masked lookup of 65 + 256 above.
    EXPECT_EQ(differences.FindDifferencesName(44), "-1");  // codes above 255 are dropped
}

TEST(EncodingDifferences, DifferenceNamesComeBeforeTheToUnicodeMap) {
    // Code 65 has a known name, 66 an unknown one, 67 none: the map decides the last two.
    const auto doc = OneFontDoc(
        "<< /Type /Font /Subtype /TrueType /BaseFont /X /Encoding << /Differences [ 65 /Adieresis /g3 ] >> "
        "/ToUnicode 5 0 R >>",
        {{5, {"", "beginbfchar\n<41> <0058>\n<42> <0059>\n<43> <005A>\nendbfchar\n"}}});
    const auto encoding = doc.Encoding("/F1");
    // 65 is named by Differences; 66 (the unknown g3) and 67 (not in the array) come from the map
    // as Y and Z; 68, in neither, keeps the base encoding's D.
    ExpectCodes(*encoding, {{65, u"\u00C4"}, {66, u"Y"}, {67, u"Z"}, {68, u"D"}});
}

// Differences keep the base encoding's Kind, and codes outside the array keep its MacRoman
// meaning, as 0x8A gives U+00E4.
TEST(EncodingDifferences, OverAMacRomanBase) {
    const auto doc = OneFontDoc(
        "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << /BaseEncoding /MacRomanEncoding "
        "/Differences [ 65 /Adieresis ] >> >>");
    const auto encoding = doc.Encoding("/F1");
    EXPECT_EQ(encoding->Kind(), TzpEncodingKind::ekMacRoman);
    ExpectCodes(*encoding, {{65, u"\u00C4"}, {0x8A, u"\u00E4"}, {66, u"B"}});
}

// Symbol and ZapfDingbats fonts use their own built-in tables when no base encoding is named,
// including the subset-tagged SymbolMT; 0xF0 in ZapfDingbats gives no text.
TEST(EncodingBuiltin, SymbolAndZapfDingbatsUseTheirOwnEncodings) {
    struct Case {
        std::string BaseFont;
        std::string Encoding;
        TzpBuiltinEncoding Builtin;
        std::vector<TzpCodeCase> Codes;
    };
    const Case cases[] = {
        {"/Symbol", "", TzpBuiltinEncoding::Symbol, {{0x61, u"\u03B1"}, {0x44, u"\u0394"}, {0xA5, u"\u221E"}, {0x20, u" "}}},
        {"/ABCDEF+SymbolMT", "", TzpBuiltinEncoding::Symbol, {{0x70, u"\u03C0"}}},
        {"/ZapfDingbats", "",
         TzpBuiltinEncoding::ZapfDingbats,
         {{'4', u"\u2714"}, {'l', u"\u25CF"}, {'n', u"\u25A0"}, {'H', u"\u2605"}, {'u', u"\u25C6"}, {'8', u"\u2718"},
          {0xAC, u"\u2460"}, {0x21, u"\u2701"}, {0xF0, u""}}},
        // Differences still name their codes; other codes keep the font's encoding.
        {"/ZapfDingbats", "/Encoding << /Differences [ 52 /A ] >>", TzpBuiltinEncoding::ZapfDingbats,
         {{'4', u"A"}, {'l', u"\u25CF"}}},
        // A named base encoding replaces the font's own.
        {"/Symbol", "/Encoding /WinAnsiEncoding", TzpBuiltinEncoding::None, {{0x61, u"a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BaseFont + " " + c.Encoding);
        const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont " + c.BaseFont + " " + c.Encoding + " >>");
        // The Encoding call is given the family parsed from the base font name, tag and all, as in
        // /ABCDEF+SymbolMT.
        const TzpBaseFontName name = ParseBaseFont(c.BaseFont);
        const auto encoding = doc.Encoding("/F1", name.Family);
        // Builtin reports which built-in table applies; a named base encoding turns it to None.
        EXPECT_EQ(encoding->Builtin(), c.Builtin);
        ExpectCodes(*encoding, c.Codes);
    }
}

// The list from Instance holds over 4000 names. ToUnicode accepts a leading slash and #xx escapes,
// uniXXXX in groups of four hex digits of either case, uXXXX up to the Unicode limit, underscores
// joining components and a suffix after a dot; malformed, out-of-range or unknown names, and the
// empty name, give empty text.
TEST(EncodingGlyphNames, NamesToUnicode) {
    const TzpGlyphList& list = TzpGlyphList::Instance();
    ASSERT_GT(list.Count(), 4000u);
    const std::pair<std::string, std::u16string> cases[] = {
        {"A", u"A"},
        {"/Adieresis", u"\u00C4"},
        {"A#64ieresis", u"\u00C4"},  // "#xx" escapes of the name
        {"uni0041", u"A"},
        {"uni00410042", u"AB"},
        {"uni20ac", u"\u20AC"},      // lower-case digits accepted
        {"uni004", u""},             // not a group of four
        {"uniD800", u""},            // a surrogate is no character
        {"u1F600", u"\U0001F600"},
        {"u0041", u"A"},
        {"u110000", u""},            // beyond Unicode
        {"uXYZW", u""},
        {"f_f_i", u"ffi"},
        {"A.sc", u"A"},
        {"T_h.liga", u"Th"},
        {"dalethatafpatah", u"\u05D3\u05B2"},
        {"angbracketleft", u"\u27E8"},  // TeX's symbol font, not in the list
        {"angbracketright", u"\u27E9"},
        {"a123", u""},
        {"g3", u""},
        {"", u""},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(list.ToUnicode(name), text) << name;
}

// FindGlyphName searches only between the given line indexes, both ends included, and returns the
// value field of the matching name;value line, two values separated by a space.
TEST(EncodingGlyphNames, FindGlyphNameSearchesTheGivenBounds) {
    const TzpGlyphList& list = TzpGlyphList::Instance();
    const auto last = static_cast<std::ptrdiff_t>(list.Count()) - 1;
    EXPECT_EQ(list.FindGlyphName("A", 0, last), "0041");
    // With bounds 0 to 0 only the first line can match, so A's entry is the first line.
    EXPECT_EQ(list.FindGlyphName("A", 0, 0), "0041");
    std::ptrdiff_t zero = 0;
    while (zero <= last && !list.Line(static_cast<std::size_t>(zero)).starts_with("zero;")) ++zero;
    ASSERT_LE(zero, last);
    // This window ends just before zero's line and the next starts just after it, so neither finds
    // it.
    EXPECT_EQ(list.FindGlyphName("zero", 0, zero - 1), "");  // outside the bounds
    EXPECT_EQ(list.FindGlyphName("zero", zero + 1, last), "");
    EXPECT_EQ(list.FindGlyphName("zero", zero - 3, zero + 3), "0030");
    EXPECT_EQ(list.FindGlyphName("dalethatafpatah"), "05D3 05B2");

    // The search stops at a probed line without ";".
    const TzpGlyphList broken("A;0041\r\nB\r\nC;0043");
    EXPECT_EQ(broken.FindGlyphName("A"), "");
    EXPECT_EQ(broken.FindGlyphName("B"), "");
    // Plain \n line ends; C's value of two code points gives two characters through ToUnicode.
    const TzpGlyphList good("A;0041\nB;0042\nC;0043 0044");
    EXPECT_EQ(good.FindGlyphName("C"), "0043 0044");
    EXPECT_EQ(good.ToUnicode("C"), u"CD");
}

// ReadCode reads one code at a position and reports its length in Bytes; CidOf maps that code
// through the font's CMap. In the embedded mixed CMap, 0x41 is one byte within <00>-<7F> and lies
// in <20>-<7E> starting at CID 1, so 1 + (0x41 - 0x20) = 34; 0x81 opens a two-byte code, and
// 0x8141 gives 633 + 1 = 634; the space gives 1.
TEST(EncodingComposite, CodesAndCidsFollowTheCMap) {
    struct Case {
        const char* Name;
        std::string Encoding;
        std::map<int, std::pair<std::string, std::string>> Streams;
        std::string Bytes;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> CodeAndCid;  // in reading order
    };
    // In both usecmap cases the embedded map's own entry wins for its code (CID 1, CID 7), while
    // other codes fall through to the map it uses: 0x42 to 265, 0x1234 to itself.
    const Case cases[] = {
        {"Identity-H", "/Identity-H", {}, std::string("\x00\x41\x12\x34", 4), {{0x0041, 0x0041}, {0x1234, 0x1234}}},
        {"a Unicode CMap gives CIDs through its collection", "/UniJIS-UCS2-H", {}, std::string("\x30\x42\x00\x41", 4),
         {{0x3042, 843}, {0x0041, 34}}},
        {"an embedded CMap with one- and two-byte codes", "6 0 R",
         {{6, {"/Type /CMap /CMapName /Mixed",
               "2 begincodespacerange <00> <7F> <8140> <9FFC> endcodespacerange\n"
               "2 begincidrange\n<20> <7E> 1\n<8140> <817E> 633\nendcidrange\n"}}},
         "A\x81\x41 ", {{0x41, 34}, {0x8141, 634}, {0x20, 1}}},
        // The system's CMap files (poppler-data): one-byte ASCII, two-byte Shift-JIS.
        {"a predefined CMap", "/90ms-RKSJ-H", {}, "A\x82\xa0", {{0x41, 264}, {0x82a0, 843}}},
        {"a vertical CMap over the horizontal one it uses", "/90ms-RKSJ-V", {}, "\x81\x41\x82\xa0",
         {{0x8141, 7887}, {0x82a0, 843}}},
        {"an embedded CMap over a predefined one it uses", "6 0 R",
         {{6, {"/Type /CMap /CMapName /Over", "/90ms-RKSJ-H usecmap\n1 begincidchar\n<41> 1\nendcidchar\n"}}},
         "A\x82\xa0" "B", {{0x41, 1}, {0x82a0, 843}, {0x42, 265}}},
        {"an embedded CMap over Identity-H", "6 0 R",
         {{6, {"/Type /CMap /CMapName /OverIdentity", "/Identity-H usecmap\n1 begincidchar\n<0041> 7\nendcidchar\n"}}},
         std::string("\x00\x41\x12\x34", 4), {{0x0041, 7}, {0x1234, 0x1234}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case shares descendant font object 5, a CIDFontType2 with the Adobe Japan1
        // collection.
        const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding " + c.Encoding +
                                        " /DescendantFonts [5 0 R] >>",
                                    c.Streams,
                                    {{5, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo "
                                         "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> >>"}});
        const auto encoding = doc.Encoding("/F1");
        ASSERT_TRUE(encoding->Composite());
        // pos advances by each read's byte count, and the final check shows the listed codes used
        // up the bytes exactly.
        std::size_t pos = 0;
        for (const auto& [code, cid] : c.CodeAndCid) {
            const TzpReadCode read = encoding->ReadCode(c.Bytes, pos);
            EXPECT_EQ(read.Code, code);
            EXPECT_EQ(encoding->CidOf(read.Code), cid) << "code " << code;
            pos += read.Bytes;
        }
        EXPECT_EQ(pos, c.Bytes.size());
    }
}

// CMap files found by name in a folder (or a folder of collections),
// followed through usecmap; names that are no plain file name never reach
// the file system.
TEST(EncodingComposite, PredefinedCMapsAreReadByNameThroughUsecmap) {
    // A temporary folder of CMap files: Base-H and Base-V in the collection folder Coll, a pair of
    // files that use each other, and a file whose name starts with two dots.
    const test::TempDir dir("cmaps");
    const std::filesystem::path& root = dir.Path();
    std::filesystem::create_directories(root / "Coll");
    const auto write = [](const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    // Base-H: one-byte codes 00 to FF, with 20 to 7E mapped from CID 1 upward.
    write(root / "Coll" / "Base-H",
          "%!PS\n/CIDInit /ProcSet findresource begin\n1 begincodespacerange <00> <FF> endcodespacerange\n"
          "1 begincidrange <20> <7E> 1 endcidrange\n");
    // Base-V uses Base-H, switches to vertical writing and maps 41 to CID 500.
    write(root / "Coll" / "Base-V", "/Base-H usecmap\n/WMode 1 def\n1 begincidchar <41> 500 endcidchar\n");
    write(root / "LoopA", "/LoopB usecmap\n1 begincidchar <41> 1 endcidchar\n");
    write(root / "LoopB", "/LoopA usecmap\n1 begincidchar <42> 2 endcidchar\n");
    write(root / "..hidden", "1 begincidchar <41> 1 endcidchar\n");
    // Only the root is listed; Base-V is still found inside Coll.
    const std::vector<std::filesystem::path> folders{root};

    const auto vertical = LoadPredefinedCMap("Base-V", folders);
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->WMode, 1);
    // Base-V's own entry and Base-H's range, in that order; the one codespace comes from Base-H.
    ASSERT_EQ(vertical->CidEntries.size(), 2u);
    EXPECT_EQ(vertical->CidEntries[0].Cid, 500u);  // its own entry first: it wins
    EXPECT_EQ(vertical->CidEntries[1].Codes.Lo, 0x20u);
    ASSERT_EQ(vertical->Codespaces.size(), 1u);

    // LoopA and LoopB use each other; loading still returns, and the size bound shows the cycle is
    // cut instead of adding entries without end.
    const auto loop = LoadPredefinedCMap("LoopA", folders);
    ASSERT_TRUE(loop);
    EXPECT_LE(loop->CidEntries.size(), 3u);

    // Names with a slash or leading dots, the empty name and a name with no file are all refused,
    // even though Coll/Base-H and ..hidden exist.
    for (const char* name : {"../Coll/Base-H", "Coll/Base-H", "..hidden", "", "Missing-H", "/Base-H"}) {
        EXPECT_FALSE(LoadPredefinedCMap(name, folders)) << name;
    }
}

// Without a ToUnicode map, text comes from the CID collection named by the descendant font's
// Ordering.
TEST(EncodingComposite, TextWithoutToUnicodeComesFromTheCollection) {
    struct Case {
        std::string Ordering;
        std::string ToUnicode;  // empty: none
        TzpCharCollection Collection;
        std::vector<TzpCodeCase> Codes;
    };
    // Japan1: CID 843 gives U+3042 and 34 gives A; CID 0 gives U+0001, and 40000, past the table,
    // gives the number itself. In the ToUnicode case <034B> is 843, so X replaces the collection's
    // character for that CID only.
    const Case cases[] = {
        {"Japan1", "", TzpCharCollection::Japan1,
         {{843, u"\u3042"}, {34, u"A"}, {1200, u"\u4E00"}, {0, u"\u0001"}, {40000, std::u16string(1, char16_t(40000))}}},
        {"GB1", "", TzpCharCollection::GB1, {{34, u"A"}}},
        // Identity maps nothing: the code itself, control codes to U+0001.
        {"Identity", "", TzpCharCollection::Identity, {{0x41, u"A"}, {0x5, u"\u0001"}}},
        // The ToUnicode map keeps every code it has; the collection fills in the rest.
        {"Japan1", "beginbfchar\n<034B> <0058>\nendbfchar", TzpCharCollection::Japan1,
         {{843, u"X"}, {34, u"A"}}},
        // An unknown collection: the code itself.
        {"Unknown", "", TzpCharCollection::None, {{0x41, u"A"}, {0x5, u"\u0005"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ordering + " " + c.ToUnicode);
        std::map<int, std::pair<std::string, std::string>> streams;
        std::string toUnicode;
        // Only a case with map text gets stream 6 and a /ToUnicode entry.
        if (!c.ToUnicode.empty()) {
            streams[6] = {"", c.ToUnicode};
            toUnicode = " /ToUnicode 6 0 R";
        }
        const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H"
                                    " /DescendantFonts [5 0 R]" + toUnicode + " >>",
                                    streams,
                                    {{5, "<< /Type /Font /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) "
                                         "/Ordering (" + c.Ordering + ") /Supplement 0 >> >>"}});
        const auto encoding = doc.Encoding("/F1");
        EXPECT_EQ(encoding->Collection(), c.Collection);
        ExpectCodes(*encoding, c.Codes);
    }
}

// Collection tables map in both directions; Identity maps a character to the same number as its
// CID, and None has no table.
TEST(EncodingComposite, CollectionTablesAnswerBothWays) {
    const TzpCollectionTable* japan = TzpCollectionTable::Of(TzpCharCollection::Japan1);
    ASSERT_NE(japan, nullptr);
    EXPECT_EQ(japan->CidOf(u'\u3042'), 843u);
    EXPECT_EQ(japan->UnicodeOf(843), u'\u3042');
    EXPECT_EQ(japan->UnicodeOf(97), u'\\');  // the yen sign's CID: the lowest code that reaches it
    EXPECT_EQ(japan->CidOf(u'\u0001'), 0u);
    // A CID beyond the table gives 0.
    EXPECT_EQ(japan->UnicodeOf(70000), 0);
    const TzpCollectionTable* identity = TzpCollectionTable::Of(TzpCharCollection::Identity);
    EXPECT_EQ(identity->CidOf(u'\u1234'), 0x1234u);
    EXPECT_EQ(TzpCollectionTable::Of(TzpCharCollection::None), nullptr);
    // A Unicode CMap name gives its collection whatever its writing mode; a Shift-JIS CMap such as
    // 90ms-RKSJ-H gives None.
    EXPECT_EQ(UnicodeCMapCollection("UniGB-UTF16-V"), TzpCharCollection::GB1);
    EXPECT_EQ(UnicodeCMapCollection("90ms-RKSJ-H"), TzpCharCollection::None);
    // The name must be registry and ordering run together; the hyphenated form is not recognized.
    EXPECT_EQ(CollectionOfName("AdobeKorea1"), TzpCharCollection::Korea1);
    EXPECT_EQ(CollectionOfName("Adobe-Korea1"), TzpCharCollection::None);
}

}  // namespace
}  // namespace tolvane
