// The text pieces of the SVG engine: numbers, colours, escaping, font
// families and the hyperlink scanner, on tables of cases.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "writers/zpSVGEng.h"

namespace tolvane {
namespace {

// Rounding is to four places: 2.99995 becomes 3.0000, and -0.00001 becomes "0.0000" with no minus
// sign. NaN and infinity both become 0.0000.
TEST(SVGFormat, NumbersHaveFourDecimalsAndADotWhateverTheLocale) {
    struct Case {
        double Value;
        const char* Text;
    };
    const Case cases[] = {
        {12.5, "12.5000"},     {-3, "-3.0000"},        {0, "0.0000"},       {-0.00001, "0.0000"},
        {0.33333, "0.3333"},   {2.99995, "3.0000"},    {1e9, "1000000000.0000"}, {0.4, "0.4000"},
        {std::nan(""), "0.0000"}, {std::numeric_limits<double>::infinity(), "0.0000"},
    };
    // The name is copied into a string, because a later setlocale call may overwrite the buffer
    // this pointer refers to.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // A locale with a decimal comma, when the system has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // If that locale is not installed, setlocale fails and these checks run in the current locale.
    for (const Case& c : cases) EXPECT_EQ(SVGNumber(c.Value), c.Text) << c.Value;
    // Restores the saved locale, so the later tests run where they started.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(SVGFormat, ColorsAreUpperCaseHexInRedGreenBlueOrder) {
    struct Case {
        TColor Color;
        const char* Text;
    };
    const Case cases[] = {
        {clRed, "#FF0000"},       {clBlue, "#0000FF"},      {clBlack, "#000000"},
        {static_cast<TColor>(0x00ABCDEF), "#EFCDAB"},       {clWindow, "#FFFFFF"},
        {clWindowText, "#000000"}, {static_cast<TColor>(0x000a0b0c), "#0C0B0A"},
    };
    // The low byte of a TColor is red: 0x00ABCDEF gives red EF, green CD and blue AB, so #EFCDAB.
    // The system colours clWindow and clWindowText resolve to white and black.
    for (const Case& c : cases) EXPECT_EQ(SVGColor(c.Color), c.Text) << std::hex << c.Color;
}

TEST(SVGFormat, EscapingReplacesMarkupCharactersOnly) {
    struct Case {
        const char* In;
        const char* Out;
    };
    const Case cases[] = {
        {"a<b & c", "a&lt;b &amp; c"},   {"it's", "it&apos;s"},      {"x > y", "x &gt; y"},
        {"\"quoted\"", "\"quoted\""},    {"&amp;", "&amp;amp;"},     {"", ""},
    };
    // Only &, <, > and the apostrophe are replaced; the double quote stays. An existing entity is
    // escaped again, so "&amp;" becomes "&amp;amp;".
    for (const Case& c : cases) EXPECT_EQ(SVGEscape(c.In), c.Out) << c.In;
}

TEST(SVGFormat, TextIsUtf8WithoutCharactersXmlForbids) {
    // The literal is split after \x9F so that the hex escape does not also swallow the following
    // 'e'.
    EXPECT_EQ(SVGText(u"Gr\u00FC\u00DFe \u20AC <1>"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC &lt;1&gt;");
    // Control characters below 0x20 become '?', but the tab is kept.
    EXPECT_EQ(SVGText(std::u16string(u"a\u0001b\u001Fc\tz")), "a?b?c\tz");
    // A surrogate pair is joined into one code point and written as four UTF-8 bytes.
    EXPECT_EQ(SVGText(u"\U0001D400"), "\xF0\x9D\x90\x80");
}

TEST(SVGFormat, FontFamiliesNameTheFamilyAndAGenericFallback) {
    struct Case {
        const char* Face;
        TFontPitch Pitch;
        const char* Family;
    };
    const Case cases[] = {
        {"ABCDEF+Times-Bold", TFontPitch::fpDefault, "'Times', serif"},
        {"TimesNewRomanPSMT", TFontPitch::fpDefault, "'TimesNewRomanPSMT', serif"},
        {"Arial,Bold", TFontPitch::fpDefault, "'Arial', sans-serif"},
        {"DejaVu Sans", TFontPitch::fpDefault, "'DejaVu Sans', sans-serif"},
        {"Courier-Oblique", TFontPitch::fpDefault, "'Courier', monospace"},
        {"Liberation Mono", TFontPitch::fpDefault, "'Liberation Mono', monospace"},
        {"Unknown", TFontPitch::fpFixed, "'Unknown', monospace"},
        {"Odd'<Name>", TFontPitch::fpDefault, "'OddName', sans-serif"},
        {"", TFontPitch::fpDefault, "sans-serif"},
    };
    // In these cases, a "XXXXXX+" subset prefix and anything after '-' or ',' are dropped. Times
    // names fall back to serif, and Courier or Mono names, or a fixed pitch, to monospace;
    // everything else gets sans-serif. Quote and angle-bracket characters are removed, and an
    // empty face gives only the generic family.
    for (const Case& c : cases) {
        TFont font;
        font.SetName(c.Face);
        font.SetPitch(c.Pitch);
        EXPECT_EQ(SVGFontFamily(font), c.Family) << c.Face;
    }
}

TEST(SVGFormat, FindNextLinkFindsTheEarliestAddress) {
    struct Case {
        const char16_t* Text;
        std::size_t From;
        const char16_t* Link;
        std::size_t Start;
    };
    const Case cases[] = {
        {u"see www.example.com now", 0, u"www.example.com", 4},
        {u"at HTTP://Example.com/a?b=1&c=2, ok", 0, u"HTTP://Example.com/a?b=1&c=2", 3},
        {u"ftp://files.example.org/x.zip", 0, u"ftp://files.example.org/x.zip", 0},
        {u"mail jane.doe_1@example.com today", 0, u"jane.doe_1@example.com", 5},
        {u"path C:\\docs\\report.pdf here", 0, u"C:\\docs\\report.pdf", 5},
        {u"www.a.com and www.b.com", 1, u"www.b.com", 14},
        {u"user@localhost only", 0, u"", 0},
        {u"nothing to see", 0, u"", 0},
        {u"", 0, u"", 0},
        {u"two: x@y.z www.q.com", 0, u"x@y.z", 5},
    };
    for (const Case& c : cases) {
        // pos is both the place where the search starts and, on a match, where the link starts. It
        // is checked only when a link is found.
        std::size_t pos = c.From;
        const std::u16string link = FindNextLink(c.Text, pos);
        EXPECT_EQ(link, c.Link) << WideToUtf8(c.Text);
        if (!link.empty()) {
            EXPECT_EQ(pos, c.Start) << WideToUtf8(c.Text);
        }
    }
}

}  // namespace
}  // namespace tolvane
