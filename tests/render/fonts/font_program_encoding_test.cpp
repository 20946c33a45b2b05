// The built-in encodings of embedded Type 1 and CFF programs, and simple
// fonts that name no base encoding decoding through them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/fonts/zpFontProgramEncoding.h"
#include "render/fonts/zpGlyphList.h"
#include "render/fonts/zpPDFEncoding.h"
#include "render/text/zpTextDecode.h"
#include "tests/render/text_test_support.h"

namespace tolvane {
namespace {

using test::OneFontDoc;
using test::Utf8;

using TzpNamedCodes = std::vector<std::pair<int, std::string>>;

// Every code of `names` is as listed; with `exact`, the codes not listed are empty.
void ExpectNames(const TzpProgramGlyphNames& names, const TzpNamedCodes& expected, bool exact) {
    // want starts with every code empty and takes the expected names, so in the exact pass each
    // unlisted code must be empty.
    TzpProgramGlyphNames want;
    for (const auto& [code, name] : expected) {
        EXPECT_EQ(names[static_cast<std::size_t>(code)], name) << "code " << code;
        want[static_cast<std::size_t>(code)] = name;
    }
    if (!exact) return;
    for (std::size_t code = 0; code < 256; ++code)
        EXPECT_EQ(names[code], want[code]) << "code " << code << " should be unused";
}

// One program and the names its encoding must give. With Exact false, only the listed codes are
// checked.
struct TzpProgramCase {
    std::string Name;
    std::string Program;
    TzpNamedCodes Codes;  // empty: the program has no encoding
    bool Exact = true;
};

// Runs each case through a reader, Type1ProgramEncoding or CffProgramEncoding. An empty Codes list
// means the reader must return no value.
void RunCases(const std::vector<TzpProgramCase>& cases,
              std::optional<TzpProgramGlyphNames> (*read)(std::string_view)) {
    for (const TzpProgramCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto names = read(c.Program);
        if (c.Codes.empty()) {
            EXPECT_FALSE(names.has_value());
        } else {
            ASSERT_TRUE(names.has_value());
            ExpectNames(*names, c.Codes, c.Exact);
        }
    }
}

// ---- Type 1 ----

const std::string kType1Head = "%!PS-AdobeFont-1.0: CMR10 003.002\n%%Title: CMR10\n/FontName /CMR10 def\n";
// The bytes after eexec give the program an encrypted part; entries placed after eexec must never
// appear in the result.
const std::string kType1Tail = "currentfile eexec\n\xD9\xD6\x6F\x63\x3B\x84\x6A\x98\x9B\x99\x74\xEF";
// Fills a 256-entry array with .notdef, then sets code 12 to fi and code 65 to B. A font using it
// therefore shows B for A's code.
const std::string kTeXArray =
    "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 12 /fi put\ndup 65 /B put\nreadonly def\n";

// A PFB segment is the 0x80 marker, the segment type, the length as four little-endian bytes, and
// then the data. This overload lets a case claim a length other than the data's.
std::string PfbSegment(char type, const std::string& data, std::uint32_t length) {
    std::string out{'\x80', type};
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    return out + data;
}
std::string PfbSegment(char type, const std::string& data) {
    return PfbSegment(type, data, static_cast<std::uint32_t>(data.size()));
}

// StandardEncoding gives the standard names and is checked at a few codes only: octal 0256 is fi
// and 047 is quoteright. A literal array gives exactly its entries that are not .notdef. An array
// of only .notdef, or another named encoding, gives no result.
TEST(FontProgramType1, CleartextEncodings) {
    // Ends inside the word "dup", so the PFB case reads "dup 65 /B put" only by joining two text
    // segments.
    const std::string split = kType1Head + "/Encoding 256 array\ndup 12 /fi put\ndu";
    // In the spacing case, the /Encoding inside a string (with an escaped paren) and inside a
    // comment is skipped. Tabs and carriage returns separate tokens, codes 300 and -1 are dropped,
    // 8#102 sets no code, a .notdef entry leaves its code empty, the later of two puts to 97 wins,
    // and the hex string is passed over.
    const std::vector<TzpProgramCase> cases = {
        {"standard", kType1Head + "/Encoding StandardEncoding def\n" + kType1Tail,
         {{0256, "fi"}, {65, "A"}, {047, "quoteright"}, {0350, "Lslash"}, {0200, ""}, {9, ""}}, false},
        {"TeX array", kType1Head + kTeXArray + kType1Tail, {{12, "fi"}, {65, "B"}}},
        {"spacing and comments",
         "%!FontType1\n/Notice (a string with /Encoding StandardEncoding def and \\) (nested) parens) readonly def\n"
         "% /Encoding StandardEncoding def\n/Encoding\t256 array\r0 1 255{1 index exch/.notdef put}for\r"
         "dup 32/space put dup\t65\n/A put % dup 66 /C put\ndup 300 /toobig put dup -1 /negative put "
         "dup 8#102 /radix put dup 67 /.notdef put dup 97 /a put dup 97 /alpha put <48656C6C6F> pop\n"
         "readonly def",
         {{32, "space"}, {65, "A"}, {97, "alpha"}}},
        // Entries past the definition or in the encrypted part are not the encoding's.
        {"stops at def", kType1Head + "/Encoding 256 array dup 65 /A put readonly def dup 66 /B put", {{65, "A"}}},
        {"stops at eexec", kType1Head + "/Encoding 256 array dup 65 /A put currentfile eexec dup 67 /C put def",
         {{65, "A"}}},
        {"PFB segments",
         PfbSegment('\x01', split) + PfbSegment('\x01', "p 65 /B put readonly def\ncurrentfile eexec\n") +
             PfbSegment('\x02', "dup 66 /C put readonly def") + PfbSegment('\x03', ""),
         {{12, "fi"}, {65, "B"}}},
        {"PFB segment longer than the file", PfbSegment('\x01', split, 1u << 30), {{12, "fi"}}},
        {"PFB binary segment only", PfbSegment('\x02', kType1Head + kTeXArray), {}},
        {"empty", "", {}},
        {"no encoding", kType1Head + kType1Tail, {}},
        {"other named encoding", kType1Head + "/Encoding ISOLatin1Encoding def\n", {}},
        {"only notdef", kType1Head + "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for readonly def", {}},
        {"cut after the key", kType1Head + "/Encoding", {}},
        {"cut in the array", kType1Head + "/Encoding 256 array dup 65 /A put dup 66", {{65, "A"}}},
        {"inside an unterminated string", "(" + kType1Head + kTeXArray, {}},
        {"garbage in the array",
         std::string("\x00\xFF", 2) + "/Encoding 256 ]}{)) dup 99999999999999999999 /x put dup 65 <4", {}},
        // Only the first kMaxType1Cleartext bytes are read.
        {"beyond the cleartext cap",
         "%" + std::string(kMaxType1Cleartext, 'x') + "\n/Encoding StandardEncoding def",
         {}},
    };
    // Names read before a cut are kept, and a PFB length past the file's end is read up to the
    // end. Cleartext that sits only in a binary segment or inside an unterminated string gives no
    // encoding.
    RunCases(cases, &Type1ProgramEncoding);
}

// ---- CFF ----

std::string Card16(std::uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}; }

// An INDEX with two-byte offsets.
std::string CffIndex(const std::vector<std::string>& items) {
    // An empty INDEX is just a zero count, with no offset size and no offsets.
    if (items.empty()) return Card16(0);
    // The offset size 2 follows the count. Offsets start at 1 and each adds its item's size, so
    // items "ab" and "c" give offsets 1, 3 and 4.
    std::string out = Card16(static_cast<std::uint32_t>(items.size())) + '\x02';
    std::uint32_t offset = 1;
    out += Card16(offset);
    for (const std::string& item : items) out += Card16(offset += static_cast<std::uint32_t>(item.size()));
    for (const std::string& item : items) out += item;
    return out;
}

// A DICT integer of five bytes, so the Top DICT's size does not depend on its offsets.
std::string DictInt(std::int32_t value) {
    // Writes the 0x1D prefix, then the value big-endian in four bytes; a negative value keeps its
    // two's-complement bytes.
    const auto u = static_cast<std::uint32_t>(value);
    return {'\x1D', static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
            static_cast<char>(u)};
}

struct TzpCffSpec {
    std::vector<std::string> Strings;  // the String INDEX: SIDs from 391 on
    int Glyphs = 1;                    // CharStrings, .notdef included
    std::string Charset;               // a custom charset; empty: the predefined one
    int PredefinedCharset = 0;
    std::string Encoding;              // a custom encoding; empty: the predefined one
    int PredefinedEncoding = 0;
    bool CidKeyed = false;
    std::optional<std::int32_t> EncodingOffset;     // replaces the computed offsets
    // Replaces the computed CharStrings offset, as EncodingOffset does for the encoding.
    std::optional<std::int32_t> CharStringsOffset;
};

// Header, Name, Top DICT, String and Global Subr INDEXes, charset, encoding, CharStrings.
std::string BuildCff(const TzpCffSpec& spec) {
    // Byte 0 is the major version, which the major2 case changes. The header is four bytes, so the
    // Name INDEX count sits at bytes 4 and 5 and its offset size at byte 6.
    const std::string header("\x01\x00\x04\x02", 4);
    // Every offset is a five-byte DictInt, so a Top DICT built with zeros is as long as the real
    // one. With CidKeyed the dict starts with three integers and a two-byte operator that mark the
    // font CID-keyed.
    const auto topDict = [&](std::int32_t charset, std::int32_t encoding, std::int32_t charStrings) {
        std::string dict;
        if (spec.CidKeyed) dict += DictInt(391) + DictInt(392) + DictInt(0) + "\x0C\x1E";
        return dict + DictInt(charset) + '\x0F' + DictInt(encoding) + '\x10' + DictInt(charStrings) + '\x11';
    };
    const std::string names = CffIndex({"Test"});
    const std::string strings = CffIndex(spec.Strings);
    const std::string subrs = CffIndex({});
    // The offset just past the Global Subr INDEX, measured with a zero-offset Top DICT of the same
    // size. Charset, encoding and CharStrings then follow at running offsets.
    std::int32_t pos = static_cast<std::int32_t>(header.size() + names.size() + CffIndex({topDict(0, 0, 0)}).size() +
                                                 strings.size() + subrs.size());
    // An empty Charset writes no bytes and puts the predefined number in the dict in place of an
    // offset; Encoding works the same way.
    const std::int32_t charset = spec.Charset.empty() ? spec.PredefinedCharset : pos;
    pos += static_cast<std::int32_t>(spec.Charset.size());
    const std::int32_t encoding = spec.Encoding.empty() ? spec.PredefinedEncoding : pos;
    pos += static_cast<std::int32_t>(spec.Encoding.size());
    const std::string top = CffIndex({topDict(charset, spec.EncodingOffset.value_or(encoding),
                                              spec.CharStringsOffset.value_or(pos))});
    // Each CharString is the single byte 0x0E, giving a CharStrings INDEX of Glyphs one-byte
    // entries.
    const std::vector<std::string> glyphs(static_cast<std::size_t>(spec.Glyphs), std::string("\x0E"));
    return header + names + top + strings + subrs + spec.Charset + spec.Encoding + CffIndex(glyphs);
}

// Glyphs fi, B, g1 (a string of the font) and an unknown SID; codes 12, 65, 200, 201.
TzpCffSpec FormatZeroSpec() {
    TzpCffSpec spec;
    spec.Strings = {"g1"};
    spec.Glyphs = 5;
    // Charset format 0 lists the SIDs of glyphs 1 to 4: 109 and 35 are standard strings, 391 is
    // the font's first string (g1), and 900 lies past every string.
    spec.Charset = std::string(1, '\0') + Card16(109) + Card16(35) + Card16(391) + Card16(900);
    // Encoding format 0 lists four codes for glyphs 1 to 4 in order: 0x0C = 12, 0x41 = 65, 0xC8 =
    // 200 and 0xC9 = 201. Code 201's glyph has the unknown SID, so the exact check expects it to
    // be empty.
    spec.Encoding = std::string("\x00\x04\x0C\x41\xC8\xC9", 6);
    return spec;
}

TEST(FontProgramCff, Encodings) {
    TzpCffSpec ranges;  // charset format 1: A B C; encoding format 1 with a supplement 97 -> fi
    ranges.Glyphs = 4;
    // Format 1 gives a first SID of 34 and two more, so the three glyphs get SIDs 34, 35 and 36.
    ranges.Charset = "\x01" + Card16(34) + "\x02";
    // The 0x80 bit of the format byte marks a supplement. One range from 65 with two more maps
    // glyphs 1 to 3 to codes 65 to 67; then one supplement gives code 97 the SID 109.
    ranges.Encoding = "\x81\x01\x41\x02\x01\x61" + Card16(109);

    TzpCffSpec isoAdobe;  // predefined charset; a range running past code 255
    isoAdobe.Glyphs = 5;
    // One range from code 254 with three more would reach 257; only 254 and 255 may appear in the
    // result.
    isoAdobe.Encoding = "\x01\x01\xFE\x03";

    TzpCffSpec format2;  // charset format 2; more codes than glyphs
    format2.Glyphs = 3;
    // Format 2 gives SIDs from 66 with one more, so glyphs 1 and 2 get 66 and 67.
    format2.Charset = "\x02" + Card16(66) + Card16(1);
    // Lists codes 97, 98 and 99, but only two glyphs follow .notdef, so 99 gets no name.
    format2.Encoding = std::string("\x00\x03\x61\x62\x63", 5);

    TzpCffSpec standard;
    standard.Glyphs = 3;
    TzpCffSpec expert = standard;
    // Predefined encoding 1, the expert one, gives no result.
    expert.PredefinedEncoding = 1;
    TzpCffSpec cid = FormatZeroSpec();
    cid.CidKeyed = true;
    TzpCffSpec unknownSids;
    unknownSids.Glyphs = 2;
    // SID 4000 lies past the standard strings and the empty String INDEX, so code 65 gets no name
    // and the program yields no encoding.
    unknownSids.Charset = std::string(1, '\0') + Card16(4000);
    unknownSids.Encoding = std::string("\x00\x01\x41", 3);
    TzpCffSpec encodingPastEnd = FormatZeroSpec();
    // Offsets past the program's end, or negative ones, must be rejected rather than read.
    encodingPastEnd.EncodingOffset = 1 << 20;
    TzpCffSpec charStringsPastEnd = FormatZeroSpec();
    charStringsPastEnd.CharStringsOffset = 1 << 20;
    TzpCffSpec negativeOffset = FormatZeroSpec();
    negativeOffset.EncodingOffset = -5;
    TzpCffSpec badFormat = FormatZeroSpec();
    // Encoding format byte 2 must be rejected.
    badFormat.Encoding[0] = '\x02';
    std::string major2 = BuildCff(FormatZeroSpec());
    major2[0] = '\x02';
    std::string offSize5 = BuildCff(FormatZeroSpec());
    offSize5[6] = '\x05';  // the Name INDEX's offset size

    const std::vector<TzpProgramCase> cases = {
        {"format 0", BuildCff(FormatZeroSpec()), {{12, "fi"}, {65, "B"}, {200, "g1"}}},
        {"format 1 with a supplement", BuildCff(ranges), {{65, "A"}, {66, "B"}, {67, "C"}, {97, "fi"}}},
        {"ISOAdobe charset", BuildCff(isoAdobe), {{254, "space"}, {255, "exclam"}}},
        {"charset format 2", BuildCff(format2), {{97, "a"}, {98, "b"}}},
        {"standard", BuildCff(standard), {{0256, "fi"}, {65, "A"}, {047, "quoteright"}, {0200, ""}}, false},
        {"expert", BuildCff(expert), {}},
        {"CID-keyed", BuildCff(cid), {}},
        {"unknown SIDs", BuildCff(unknownSids), {}},
        {"encoding past the end", BuildCff(encodingPastEnd), {}},
        {"CharStrings past the end", BuildCff(charStringsPastEnd), {}},
        {"negative offset", BuildCff(negativeOffset), {}},
        {"encoding format 2", BuildCff(badFormat), {}},
        {"major version 2", major2, {}},
        {"offset size 5", offSize5, {}},
        {"empty", "", {}},
    };
    RunCases(cases, &CffProgramEncoding);
}

TEST(FontProgramCff, TruncatedProgramsHaveNoEncodingAndCorruptOnesDoNotThrow) {
    const std::string program = BuildCff(FormatZeroSpec());
    ASSERT_TRUE(CffProgramEncoding(program).has_value());
    // The CharStrings INDEX comes last: every shorter program lacks it.
    for (std::size_t size = 0; size < program.size(); ++size)
        EXPECT_FALSE(CffProgramEncoding(program.substr(0, size)).has_value()) << "cut at " << size;
    // Any byte replaced: offsets, counts and formats out of range are rejected, never thrown.
    for (std::size_t pos = 0; pos < program.size(); ++pos) {
        // Each byte is tried as zero, as all ones and as the top bit alone, pushing counts,
        // offsets and formats to their extremes.
        for (const char value : {'\x00', '\xFF', '\x80'}) {
            std::string corrupt = program;
            corrupt[pos] = value;
            EXPECT_NO_THROW(CffProgramEncoding(corrupt)) << "byte " << pos;
        }
    }
}

// ---- Simple fonts decoding through their programs ----

const std::string kDescriptor = "<< /Type /FontDescriptor /FontName /ABCDEF+CMR10 /Flags 4 /FontFile 6 0 R >>";
// The same descriptor with the program under /FontFile3, where the stream's /Subtype tells CFF
// (Type1C) apart from OpenType.
const std::string kCffDescriptor = "<< /Type /FontDescriptor /FontName /ABCDEF+CMR10 /Flags 4 /FontFile3 6 0 R >>";

// Each case builds a one-font document, then decodes codes 12, 65 and 0x80. With no base encoding,
// the program's names fill the codes it sets and other codes keep the default text, so 0x80 stays
// the euro sign. A named encoding or a /BaseEncoding leaves the program unused. A failed decode, a
// Type3 font or an OpenType stream also falls back to the plain encoding.
TEST(FontProgramEncoding, SimpleFontsWithoutABaseEncodingUseTheirPrograms) {
    const std::string type1 = kType1Head + kTeXArray + kType1Tail;
    struct Case {
        std::string Name;
        std::string FontEntries;  // beyond /Type /Font /FontDescriptor 5 0 R
        std::string Descriptor;
        std::string StreamEntries;
        std::string Program;
        std::u16string Code12, Code65, Code80;
        bool UsesProgram;
    };
    const std::string kType1Font = "/Subtype /Type1 /BaseFont /ABCDEF+CMR10";
    const Case cases[] = {
        {"no /Encoding", kType1Font, kDescriptor, "", type1, u"\uFB01", u"B", u"\u20AC", true},
        {"flate-encoded program", kType1Font, kDescriptor, "/Filter /FlateDecode", test::Deflate(type1), u"\uFB01",
         u"B", u"\u20AC", true},
        {"named WinAnsi", kType1Font + " /Encoding /WinAnsiEncoding", kDescriptor, "", type1, u"\u000C", u"A",
         u"\u20AC", false},
        {"dictionary without a base", kType1Font + " /Encoding << /Differences [65 /C] >>", kDescriptor, "", type1,
         u"\uFB01", u"C", u"\u20AC", true},
        {"dictionary with a base", kType1Font + " /Encoding << /BaseEncoding /MacRomanEncoding >>", kDescriptor, "",
         type1, u"", u"A", u"\u00C4", false},
        {"ToUnicode first", kType1Font + " /ToUnicode 7 0 R", kDescriptor, "", type1, u"\uFB01", u"Z", u"\u20AC",
         true},
        {"undecodable program", kType1Font, kDescriptor, "/Filter /FlateDecode", "not deflated", u"\u000C", u"A",
         u"\u20AC", false},
        {"Type3", "/Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >>", kDescriptor, "", type1,
         u"\u000C", u"A", u"\u20AC", false},
        {"CFF", kType1Font, kCffDescriptor, "/Subtype /Type1C", BuildCff(FormatZeroSpec()), u"\uFB01", u"B",
         u"\u20AC", true},
        {"OpenType is not read", kType1Font, kCffDescriptor, "/Subtype /OpenType", BuildCff(FormatZeroSpec()),
         u"\u000C", u"A", u"\u20AC", false},
    };
    // Maps only byte 0x41 to U+005A. In the ToUnicode case code 65 therefore reads Z, while codes
    // 12 and 0x80 still come from the program and the default encoding.
    const std::string toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
        "endcodespacerange 1 beginbfchar <41> <005A> endbfchar endcmap end end";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Object 6 is the program stream with the case's entries, 7 is the CMap, and 5 is the
        // descriptor that points at 6.
        const auto doc = OneFontDoc("<< /Type /Font " + c.FontEntries + " /FontDescriptor 5 0 R >>",
                                    {{6, {c.StreamEntries, c.Program}}, {7, {"", toUnicode}}}, {{5, c.Descriptor}});
        const auto encoding = doc.Encoding("/F1", "CMR10");
        // ProgramEncoding is non-null exactly when the program's names are in use.
        EXPECT_EQ(encoding->ProgramEncoding() != nullptr, c.UsesProgram);
        EXPECT_EQ(encoding->TextOf(12), c.Code12) << Utf8(encoding->TextOf(12));
        EXPECT_EQ(encoding->TextOf(65), c.Code65) << Utf8(encoding->TextOf(65));
        EXPECT_EQ(encoding->TextOf(0x80), c.Code80) << Utf8(encoding->TextOf(0x80));
    }
}

// The program maps 12 to fi, 13 to circlecopyrt and 65 to B; both string decoding and glyph-name
// lookup must follow it.
TEST(FontProgramEncoding, StringsAndGlyphNamesFollowTheProgram) {
    const std::string program =
        kType1Head + "/Encoding 256 array\ndup 12 /fi put\ndup 13 /circlecopyrt put\ndup 65 /B put\nreadonly def\n";
    const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FontDescriptor 5 0 R >>",
                                {{6, {"", program + kType1Tail}}}, {{5, kDescriptor}});
    const auto encoding = doc.Encoding("/F1", "CMR10");
    // Octal \014 is code 12, so the string decodes to the fi ligature, then "eld ", then B in
    // place of A.
    EXPECT_EQ(DecodeLiteralString(*encoding, "(\\014eld A)").Text, u"\uFB01eld B");
    // A glyph the glyph list does not know is not the base encoding's character (a carriage return here).
    EXPECT_EQ(encoding->TextOf(13), u"");
    // Octal \015 is code 13, whose glyph yields no text, so only the two Bs remain.
    EXPECT_EQ(DecodeLiteralString(*encoding, "(A\\015A)").Text, u"BB");
    EXPECT_EQ(DecodeLiteralString(*encoding, "(\\015)").Text, u"");  // not the byte either
    EXPECT_EQ(encoding->GlyphNameOf(12), "fi");
    EXPECT_EQ(encoding->GlyphNameOf(13), "circlecopyrt");
    EXPECT_EQ(encoding->GlyphNameOf(65), "B");
    EXPECT_EQ(encoding->GlyphNameOf(0x80), "Euro");  // a code the program leaves unused: the base encoding's
}

// Programs written by real producers: a pdfTeX Type 1 subset (TeX's own
// encoding) and a cairo CFF subset whose custom encoding is WinAnsi's.
TEST(FontProgramEncoding, ProducerProgramsAgreeWithTheirDocuments) {
    // Turns program glyph names into text, for comparison with each document's own mapping.
    const TzpGlyphList& glyphs = TzpGlyphList::Instance();
    {
        const auto doc =
            test::TzpFontDoc{test::LoadPdf(test::ReadFile(test::FixturePath("text/extraction/tex_text.pdf")))};
        ASSERT_TRUE(doc.Doc->IsLoaded());
        const TzpPDFDictObject& font = doc.Font("/F33");  // CMR10
        const TzpPDFDictObject* descriptor = doc.Doc->Store().ResolveDict(font.Lookup("/FontDescriptor"));
        ASSERT_NE(descriptor, nullptr);
        const auto names = EmbeddedProgramEncoding(*doc.Doc, *descriptor);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ((*names)[12], "fi");
        EXPECT_EQ((*names)[14], "ffi");
        const auto encoding = doc.Encoding("/F33", "CMR10");
        int compared = 0;
        // Only printable codes are compared, and only where both the ToUnicode CMap and the
        // program give something; more than 30 of them must agree.
        for (int code = 32; code < 127; ++code) {
            const std::u16string mapped = encoding->ToUnicode().Lookup(static_cast<std::uint32_t>(code));
            if (mapped.empty() || (*names)[static_cast<std::size_t>(code)].empty()) continue;
            EXPECT_EQ(glyphs.ToUnicode((*names)[static_cast<std::size_t>(code)]), mapped) << "code " << code;
            ++compared;
        }
        EXPECT_GT(compared, 30);
    }
    {
        const auto doc = test::TzpFontDoc{test::LoadPdf(test::ReadFile(test::FixturePath("cairo_pdftocairo.pdf")))};
        ASSERT_TRUE(doc.Doc->IsLoaded());
        const TzpPDFDictObject& font = doc.Font("/f-0-0");
        const TzpPDFDictObject* descriptor = doc.Doc->Store().ResolveDict(font.Lookup("/FontDescriptor"));
        ASSERT_NE(descriptor, nullptr);
        const auto names = EmbeddedProgramEncoding(*doc.Doc, *descriptor);
        ASSERT_NE(names, nullptr);
        // A minimal WinAnsi font supplies the expected text for each code the cairo program names.
        const auto winAnsi = OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding /WinAnsiEncoding >>")
                                 .Encoding("/F1");
        int compared = 0;
        // Every code that has a program name is compared, and more than 20 such codes must exist.
        for (int code = 0; code < 256; ++code) {
            const std::string& name = (*names)[static_cast<std::size_t>(code)];
            if (name.empty()) continue;
            EXPECT_EQ(glyphs.ToUnicode(name), winAnsi->TextOf(static_cast<std::uint32_t>(code))) << name;
            ++compared;
        }
        EXPECT_GT(compared, 20);
    }
}

}  // namespace
}  // namespace tolvane
