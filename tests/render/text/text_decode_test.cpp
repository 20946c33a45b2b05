// The operands of Tj, ' and TJ decoded: string syntax, TJ adjustments,
// simple and composite fonts, widths and the text to draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/zpPDFUtils.h"
#include "render/text/zpTextDecode.h"
#include "tests/render/text_test_support.h"

namespace tolvane {
namespace {

using test::OneFontDoc;
using test::Utf8;

// LiteralStringBytes takes the whole token, opening parenthesis included, and returns raw bytes.
// Worked cases: "\1010" reads octal 101 = 65 = 'A' and leaves the fourth digit as a plain '0'.
// "\777" is 511, whose low eight bits give 0xFF. "(\)" is an escaped parenthesis followed by the
// end of the content, so it keeps ")". A token that does not open with a parenthesis gives no
// bytes.
TEST(TextDecodeStrings, LiteralStringEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"(abc)", "abc"},
        {"(a\\(b\\)c)", "a(b)c"},
        {"(a(b)c)", "a(b)c"},               // balanced parentheses need no escape
        {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"},
        {"(\\101\\60\\0)", std::string("A0\0", 3)},
        {"(\\1010)", "A0"},                 // at most three octal digits
        {"(\\777)", "\xFF"},                // the low 8 bits
        {"(\\\\)", "\\"},
        {"(\\q\\a)", "qa"},                 // an unknown escape keeps the byte
        {"(a\\\nb)", "ab"},                 // a backslash before a line break joins the lines
        {"(a\\\r\nb)", "ab"},
        {"(abc", "abc"},                    // cut short at the end of the content
        {"()", ""},
        {"(\\)", ")"},
        {"x", ""},
    };
    // The token is streamed with each failure, so a failing escape is named and the later cases
    // still run.
    for (const auto& [token, bytes] : cases) EXPECT_EQ(LiteralStringBytes(token), bytes) << token;
}

// HexStringBytes skips blanks and non-hex characters, pairing only the hex digits: "<4x1>" pairs 4
// and 1 into 0x41. A lone final digit is padded with zero, so "<414>" gives 0x41 and 0x40. A
// missing '>' reads to the end, and case does not matter.
TEST(TextDecodeStrings, HexStringDigits) {
    const std::pair<std::string, std::string> cases[] = {
        {"<4142>", "AB"}, {"<41 42\n43>", "ABC"}, {"<414>", "A@"}, {"<>", ""}, {"<41", "A"}, {"<4x1>", "A"},
        {"<aBcD>", "\xAB\xCD"},
    };
    for (const auto& [token, bytes] : cases) EXPECT_EQ(HexStringBytes(token), bytes) << token;
}

// With a simple font, each byte is one glyph. TextStart indexes the glyph's first unit in Text.
// TJAdjust holds one entry more than there are characters: the leading entry, then one after each
// character, all zero here with no array.
TEST(TextDecodeStrings, SimpleFontStringsGiveOneGlyphPerByte) {
    const auto doc = OneFontDoc("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>");
    const auto encoding = doc.Encoding("/F1", "Arial");
    // A hexadecimal string reads the same bytes as a literal one.
    for (const std::string token : {"(Hi you)", "<486920796F75>", " (Hi you)"}) {
        SCOPED_TRACE(token);
        const TzpDecodedText text = DecodeShowOperand(*encoding, token);
        EXPECT_EQ(text.Text, u"Hi you");
        ASSERT_EQ(text.Glyphs.size(), 6u);
        EXPECT_EQ(text.Glyphs[2].Code, 0x20u);
        EXPECT_TRUE(text.Glyphs[2].WordSpace);
        EXPECT_FALSE(text.Glyphs[1].WordSpace);
        EXPECT_EQ(text.Glyphs[5].TextStart, 5u);
        EXPECT_EQ(text.TJAdjust, std::vector<double>(7, 0.0));
    }
    EXPECT_EQ(DecodeShowOperand(*encoding, "<41>").Text, u"A");
    // Octal 200 and 237 are bytes 0x80 and 0x9F, which WinAnsiEncoding maps to the euro sign and Y
    // with diaeresis.
    EXPECT_EQ(DecodeShowOperand(*encoding, "(\\200\\237)").Text, u"\u20AC\u0178");
    // Operands of another kind decode to nothing.
    for (const std::string token : {"/Name", "12", "", "   "}) {
        const TzpDecodedText text = DecodeShowOperand(*encoding, token);
        EXPECT_TRUE(text.Text.empty()) << token;
        EXPECT_TRUE(text.Glyphs.empty()) << token;
    }
}

// MapString falls back to reading the bytes as ANSI only when no byte maps at all. Once one byte
// maps, the unmapped ones are dropped.
TEST(TextDecodeStrings, AStringThatMapsToNothingShowsItsBytes) {
    const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding /StandardEncoding >>");
    const auto encoding = doc.Encoding("/F1");
    // 0x80 and 0x81 have no glyph in StandardEncoding.
    EXPECT_EQ(MapString(*encoding, "\x80\x81"), AnsiToWide("\x80\x81"));
    EXPECT_EQ(MapString(*encoding, "\x80" "A"), u"A");  // dropped only when something else remains
    // Byte 0xE8 in StandardEncoding is Lslash, and MapCode gives the same single code.
    EXPECT_EQ(MapString(*encoding, "\xE8"), u"\u0141");
    EXPECT_EQ(MapCode(*encoding, 0xE8), u"\u0141");
}

// TJAdjust index 0 is the leading entry, and index i+1 follows character i. In "[(AB) -120 (C)]",
// the -120 follows 'B' at index 1, so it sits at index 2 of four entries.
TEST(TextDecodeArrays, NumbersBetweenStringsAreAdjustments) {
    const auto doc = OneFontDoc("<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>");
    const auto encoding = doc.Encoding("/F1");
    struct Case {
        std::string Token;
        std::u16string Text;
        std::vector<double> Adjust;
    };
    const Case cases[] = {
        {"[(AB) -120 (C)]", u"ABC", {0, 0, -120, 0}},
        {"[(A) -1000 (B)]", u"AB", {0, -1000, 0}},
        {"[-500 (A)]", u"A", {-500, 0}},                 // before the first string: the leading entry
        {"[(A) 10 20.5 (B)]", u"AB", {0, 30.5, 0}},      // numbers in a row add up
        {"[(A)]", u"A", {0, 0}},
        {"[(A)250]", u"A", {0, 250}},                    // a number after the last string
        {"[<41> 5 (B)]", u"AB", {0, 5, 0}},
        {"[(a(b)c) 7 (d\\)e)]", u"a(b)cd)e", {0, 0, 0, 0, 0, 7, 0, 0, 0}},
        {"[(A) xyz (B)]", u"AB", {0, 0, 0}},             // words are no numbers
        {"[(A) -5 (B", u"AB", {0, -5, 0}},               // cut short
        {"[]", u"", {0}},
        {"[ .5 ]", u"", {0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Token);
        const TzpDecodedText text = DecodeShowOperand(*encoding, c.Token);
        EXPECT_EQ(text.Text, c.Text) << Utf8(text.Text);
        EXPECT_EQ(text.TJAdjust, c.Adjust);
        // LeadingAdjust reports entry 0, the amount before the first glyph.
        EXPECT_EQ(text.LeadingAdjust(), c.Adjust.front());
    }
    // AdjustAfter carries each glyph's own share of the array, so it can be read per glyph as well
    // as per character.
    const TzpDecodedText shown = DecodeShowOperand(*encoding, "[(AB) -120 (C)]");
    ASSERT_EQ(shown.Glyphs.size(), 3u);
    EXPECT_EQ(shown.Glyphs[0].AdjustAfter, 0);
    EXPECT_EQ(shown.Glyphs[1].AdjustAfter, -120);
    EXPECT_EQ(shown.Glyphs[2].AdjustAfter, 0);
}

// StandardEncoding byte octal 256 maps to the single character U+FB01, so its 40 simply follows
// that one character.
TEST(TextDecodeArrays, AdjustmentsFollowMultiCharacterGlyphs) {
    // "fi" ligature code maps to two characters: the adjustment follows both.
    const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding /StandardEncoding >>");
    const auto encoding = doc.Encoding("/F1");
    const TzpDecodedText text = DecodeShowOperand(*encoding, "[(\\256) 40 (x)]");
    EXPECT_EQ(text.Text, u"\uFB01x");
    const auto lig = DecodeShowOperand(*OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << "
                                                   "/Differences [ 1 /f_f_i ] >> >>")
                                            .Encoding("/F1"),
                                        "[(\\001) 40 (x)]");
    // /f_f_i decodes to the three characters "ffi". TJAdjust is indexed by character, not glyph,
    // so the 40 moves to index 3, after all three.
    EXPECT_EQ(lig.Text, u"ffix");
    EXPECT_EQ(lig.TJAdjust, (std::vector<double>{0, 0, 0, 40, 0}));
}

// Across these cases, DifferencesApplied is true only when /Differences stands without a
// /BaseEncoding and at least one literal string is shown. A hex string alone, a MacRoman base and
// a named encoding all leave it false.
TEST(TextDecodeArrays, DifferencesAppliedOnlyByLiteralStringsOverWinAnsi) {
    struct Case {
        std::string Encoding;
        std::string Token;
        bool Applied;
    };
    const Case cases[] = {
        {"<< /Differences [ 65 /Adieresis ] >>", "(A)", true},
        {"<< /Differences [ 65 /Adieresis ] >>", "<41>", false},
        {"<< /Differences [ 65 /Adieresis ] >>", "[<41> (B)]", true},
        {"<< /BaseEncoding /MacRomanEncoding /Differences [ 65 /Adieresis ] >>", "(A)", false},
        {"/WinAnsiEncoding", "(A)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Encoding + " " + c.Token);
        const auto doc = OneFontDoc("<< /Type /Font /Subtype /TrueType /BaseFont /X /Encoding " + c.Encoding + " >>");
        const TzpDecodedText text = DecodeShowOperand(*doc.Encoding("/F1"), c.Token);
        EXPECT_EQ(text.DifferencesApplied, c.Applied);
    }
}

// `extra` is appended inside the dictionary, so callers can add entries such as /ToUnicode. The
// descendant must be object 5.
std::string Type0Font(const std::string& extra) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+MSMincho /Encoding /Identity-H /DescendantFonts [5 0 R]" +
           extra + " >>";
}
// /W gives CID 843 a width of 920 and CID 34 a width of 610. Any other CID falls back to /DW 1000,
// as the width test checks.
const char* const kDescendant =
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+MSMincho /CIDSystemInfo << /Registry (Adobe) "
    "/Ordering (Japan1) /Supplement 6 >> /DW 1000 /W [ 843 [ 920 ] 34 [ 610 ] ] >>";

// The codespace range <0000>–<FFFF> makes every code two bytes. Code 2 maps to a surrogate pair,
// so Text, in UTF-16 units, holds three units for two glyphs.
TEST(TextDecodeComposite, IdentityHWithToUnicode) {
    const auto doc = OneFontDoc(Type0Font(" /ToUnicode 6 0 R"),
                                {{6, {"", "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                          "2 beginbfchar\n<0001> <03A9>\n<0002> <D83DDE00>\nendbfchar\n"}}},
                                {{5, kDescendant}});
    const auto encoding = doc.Encoding("/F1");
    const TzpDecodedText hex = DecodeShowOperand(*encoding, "<00010002>");
    EXPECT_EQ(hex.Text, u"\u03A9\U0001F600");
    ASSERT_EQ(hex.Glyphs.size(), 2u);
    EXPECT_EQ(hex.Glyphs[1].Cid, 2u);
    EXPECT_EQ(hex.Glyphs[1].TextStart, 1u);
    EXPECT_EQ(hex.Glyphs[1].TextLength, 2u);  // a surrogate pair
    EXPECT_EQ(hex.Glyphs[0].Bytes, 2);
    // The literal form of the same bytes reads the same codes.
    EXPECT_EQ(DecodeShowOperand(*encoding, "(\\000\\001\\000\\002)").Text, hex.Text);
    // A two-byte code cut short reads as if followed by zeros.
    const TzpDecodedText odd = DecodeShowOperand(*encoding, "<00010>");
    ASSERT_EQ(odd.Glyphs.size(), 2u);
    EXPECT_EQ(odd.Glyphs[1].Code, 0x0000u);
    // A two-byte blank is no word space.
    EXPECT_FALSE(DecodeShowOperand(*encoding, "<0020>").Glyphs[0].WordSpace);
}

// Without /ToUnicode, Identity-H takes each code as its CID: 0x034B is 843 and 0x0022 is 34. The
// text then comes from the collection named in /CIDSystemInfo.
TEST(TextDecodeComposite, IdentityHWithoutToUnicodeUsesTheCollection) {
    const auto doc = OneFontDoc(Type0Font(""), {}, {{5, kDescendant}});
    const auto encoding = doc.Encoding("/F1");
    // CID 843 is hiragana a, CID 34 "A" in Adobe-Japan1.
    EXPECT_EQ(DecodeShowOperand(*encoding, "<034B0022>").Text, u"\u3042A");
}

// In /F1, /FirstChar 65 with /Widths [500 600] covers 'A' and 'B'. 'C' (67) falls past the array
// and takes the descriptor's /MissingWidth. In /F2, 0x034B is CID 843 and 0x0022 is CID 34, both
// in /W. CID 1 is not in /W, so it gets /DW.
TEST(TextDecodeWidths, ShowOperandGivesEveryGlyphItsWidth) {
    {
        const auto doc = test::MakeFontDoc(
            "/F1 4 0 R /F2 6 0 R",
            {{4, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 65 /Widths [500 600] "
                 "/FontDescriptor 7 0 R >>"},
             {6, Type0Font("")},
             {5, kDescendant},
             {7, "<< /Type /FontDescriptor /FontName /Arial /MissingWidth 321 >>"}});
        TzpFontResources fonts(*doc.Doc);
        fonts.LoadPageFonts(doc.PageFonts());
        const TzpFaceResolver resolver({"Arial"});

        TzpSelectedFont simple = SelectFont(fonts.FontList(), "/F1", 10, resolver);
        bool perGlyph = false;
        const TzpDecodedText ab = ShowOperand(simple, "[(AB) -200 (C)]", perGlyph);
        // ShowOperand sets perGlyph, which the test resets to false beforehand so that the true
        // here comes from the call.
        EXPECT_TRUE(perGlyph);
        ASSERT_EQ(ab.Glyphs.size(), 3u);
        EXPECT_EQ(ab.Glyphs[0].Width, 500);
        EXPECT_EQ(ab.Glyphs[1].Width, 600);
        EXPECT_EQ(ab.Glyphs[2].Width, 321);  // C is past /Widths

        TzpSelectedFont cid = SelectFont(fonts.FontList(), "/F2", 10, resolver);
        const TzpDecodedText kana = ShowOperand(cid, "<034B00220001>", perGlyph);
        ASSERT_EQ(kana.Glyphs.size(), 3u);
        EXPECT_EQ(kana.Glyphs[0].Width, 920);
        EXPECT_EQ(kana.Glyphs[1].Width, 610);
        EXPECT_EQ(kana.Glyphs[2].Width, 1000);  // /DW
    }
    {
        // A standard font without /Widths advances by its built-in table, by glyph.
        const auto doc = OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        TzpFontResources fonts(*doc.Doc);
        fonts.LoadPageFonts(doc.PageFonts());
        TzpSelectedFont helvetica = SelectFont(fonts.FontList(), "/F1", 10, TzpFaceResolver({}));
        bool perGlyph = false;
        // Under WinAnsiEncoding, octal 351 is 0xE9 and octal 225 is 0x95, checked against
        // Helvetica's built-in widths.
        const TzpDecodedText text = ShowOperand(helvetica, "(A@\\351\\225)", perGlyph);
        ASSERT_EQ(text.Glyphs.size(), 4u);
        EXPECT_EQ(text.Glyphs[0].Width, 667);
        EXPECT_EQ(text.Glyphs[1].Width, 1015);
        EXPECT_EQ(text.Glyphs[2].Width, 556);  // eacute
        EXPECT_EQ(text.Glyphs[3].Width, 350);  // bullet
    }
}

// DrawnText returns the Unicode text by default. With DrawCodes it returns the raw codes instead,
// each shifted by DrawCodeBase: 0xF000 + 1 gives U+F001.
TEST(TextDecodeWidths, DrawnTextIsTheUnicodeTextOrTheCodes) {
    const auto doc = OneFontDoc("<< /Type /Font /Subtype /TrueType /BaseFont /X /ToUnicode 5 0 R >>",
                                {{5, {"", "beginbfchar\n<01> <0048>\n<02> <0069>\nendbfchar\n"}}});
    TzpFontResources fonts(*doc.Doc);
    fonts.LoadPageFonts(doc.PageFonts());
    TzpSelectedFont font = SelectFont(fonts.FontList(), "/F1", 10, TzpFaceResolver({}));
    const TzpDecodedText text = DecodeShowOperand(*font.Encoding, "(\\001\\002)");
    EXPECT_EQ(text.Text, u"Hi");
    EXPECT_EQ(DrawnText(font, text), u"Hi");
    font.DrawCodes = true;
    EXPECT_EQ(DrawnText(font, text), u"\u0001\u0002");
    font.DrawCodeBase = 0xF000;
    EXPECT_EQ(DrawnText(font, text), u"\uF001\uF002");
}

}  // namespace
}  // namespace tolvane
