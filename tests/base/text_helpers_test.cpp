// The byte and text helpers under every layer: PDF white space, the
// Windows-1252 code page and text strings.
#include <gtest/gtest.h>

#include <string>

#include "base/zpCodePage1252.h"
#include "base/zpPDFUtils.h"

namespace tolvane {
namespace {

// The six PDF white-space bytes are NUL, tab, line feed, form feed, carriage return and space;
// object white space is the same set without form feed.
TEST(WhiteSpace, TheSixBytesAndTheObjectSyntaxWithoutFormFeed) {
    const struct {
        unsigned char Byte;
        bool Pdf;
        bool Object;
    } cases[] = {
        {0x00, true, true},  {0x09, true, true},   {0x0A, true, true},   {0x0C, true, false},
        {0x0D, true, true},  {0x20, true, true},   {0x0B, false, false}, {0x01, false, false},
        {0x1F, false, false}, {'%', false, false}, {'0', false, false},  {0x85, false, false},
        {0xA0, false, false}, {0xFF, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPDFWhiteSpace(c.Byte), c.Pdf) << int{c.Byte};
        EXPECT_EQ(IsObjectWhiteSpace(c.Byte), c.Object) << int{c.Byte};
    }
    // Counting over all 256 bytes proves that no byte outside the table is white space.
    int pdf = 0, object = 0;
    for (int b = 0; b < 256; ++b) {
        pdf += IsPDFWhiteSpace(static_cast<unsigned char>(b));
        object += IsObjectWhiteSpace(static_cast<unsigned char>(b));
    }
    EXPECT_EQ(pdf, 6);
    EXPECT_EQ(object, 5);
}

TEST(CodePage1252, EveryByteGoesThereAndBack) {
    // Every byte comes back from its character, including 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which
    // map to the C1 control of the same value.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(byte)), byte) << b;
    }
    const std::pair<std::uint8_t, char16_t> cases[] = {
        {0x41, u'A'},       {0x80, u'\u20AC'}, {0x8A, u'\u0160'}, {0x9F, u'\u0178'},
        {0x81, u'\u0081'},  {0x8D, u'\u008D'}, {0x8F, u'\u008F'}, {0x90, u'\u0090'},
        {0x9D, u'\u009D'},  {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'},
    };
    for (const auto& [byte, ch] : cases) EXPECT_EQ(Cp1252ToUnicode(byte), ch) << int{byte};
    // Characters the code page lacks, the C1 controls it defines otherwise included.
    for (const int ch : {0x80, 0x82, 0x100, 0x416, 0xD83D, 0xFFFD})
        EXPECT_FALSE(UnicodeToCp1252(static_cast<char16_t>(ch)).has_value()) << ch;
}

TEST(CodePage1252, AnsiToWideAndBackSpendOneMarkOnAPair) {
    // 0x81 passes through as U+0081 in both directions.
    EXPECT_EQ(AnsiToWide("caf\xE9 \x80\x81"), u"caf\u00E9 \u20AC\u0081");
    EXPECT_EQ(WideToAnsi(u"caf\u00E9 \u20AC\u0081"), "caf\xE9 \x80\x81");
    std::u16string text = u"a\u0416b\U0001F600c";
    text.push_back(char16_t{0xDC00});  // a lone low surrogate
    // Each character outside the code page becomes one question mark: the Cyrillic letter, the
    // surrogate pair of the supplementary character and the lone surrogate, giving a?b?c?.
    EXPECT_EQ(WideToAnsi(text), "a?b?c?");
}

TEST(TextString, Utf16AfterTheMarkElseTheCodePage) {
    const struct {
        std::string Bytes;
        std::u16string Text;
    } cases[] = {
        {std::string("\xFE\xFF\x00\x41\x04\x16", 6), u"A\u0416"},
        {std::string("\xFE\xFF\x00\x41\x04", 5), u"A"},  // an odd last byte is dropped
        {std::string("\xFE\xFF", 2), u""},
        {"caf\xE9", u"caf\u00E9"},
        {"\xFF\xFE\x41", u"\u00FF\u00FE\u0041"},  // a little-endian mark is no mark
        {"", u""},
    };
    // The FE FF mark selects big-endian UTF-16, read in pairs; any other bytes, an FF FE start
    // included, are read one by one as Windows-1252.
    for (const auto& c : cases) EXPECT_EQ(TextStringToWide(c.Bytes), c.Text) << c.Bytes;
}

}  // namespace
}  // namespace tolvane
