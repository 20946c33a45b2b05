// Accents drawn as glyphs of their own, combined with the letters they are
// drawn over: in the letter's string, alone and raised, and the accents
// that stay (over nothing, too far off the line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/text/zpTextDiacritics.h"
#include "render/text/zpTextExtraction.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

// A string of 10-point glyphs at (x, y): each character's glyph given by
// its width in points, one after the other unless `starts` says otherwise.
TzpPDFTextElement Element(double x, double y, std::u16string text, std::vector<float> widths,
                          std::vector<float> starts = {}, std::vector<double> adjustments = {}) {
    TzpPDFTextElement element;
    element.FX = x;
    element.FY = y;
    element.FWorldTransform = {1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)};
    element.FEmHeight = 10;
    float next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const float start = i < starts.size() ? starts[i] : next;
        element.FTextSpans.push_back({start, widths[i]});
        next = start + widths[i];
    }
    element.FAdvance = next;
    element.FText = std::move(text);
    element.FAdjustments = std::move(adjustments);
    return element;
}

std::vector<std::u16string> Texts(const std::vector<TzpPDFTextElement>& elements) {
    std::vector<std::u16string> texts;
    for (const TzpPDFTextElement& element : elements) texts.push_back(element.FText);
    return texts;
}

TEST(TextDiacritics, AccentsOverLettersBecomeOneCharacter) {
    struct Case {
        const char* Name;
        std::vector<TzpPDFTextElement> Elements;
        std::vector<std::u16string> Expected;
    };
    const Case cases[] = {
        // TeX's \`o: the grave, then a kern back, then the letter, in one string.
        {"in the letter's string", {Element(0, 0, u"br`own", {3, 3, 3, 5, 7, 5}, {0, 3, 7, 6, 11, 18})}, {u"bròwn"}},
        {"after the letter", {Element(0, 0, u"e\u00B4t\u00E9", {5, 3, 3, 5}, {0, 1, 5, 8})}, {u"ét\u00E9"}},
        // \'E: the acute alone in a string raised over the capital.
        {"alone and raised over a capital",
         {Element(100, 700, u"Ecole", {6, 5, 5, 2, 5}), Element(101.5, 697.5, u"\u00B4", {3})}, {u"École"}},
        {"stacked on a precomposed letter",
         {Element(0, 0, u"Th\u00EA", {6, 5, 5}), Element(11, -2, u"\u00B4", {3})}, {u"Th\u1EBF"}},
        {"below: a cedilla", {Element(0, 0, u"c\u00B8a", {5, 3, 5}, {0, 1, 5})}, {u"\u00E7a"}},
        {"dotless i takes its dot back", {Element(0, 0, u"na\u00A8\u0131ve", {5, 5, 3, 3, 5, 5}, {0, 5, 9, 10, 13, 18})},
         {u"naïve"}},
        {"no precomposed form: letter and combining mark",
         {Element(0, 0, u"q\u02C7", {5, 3}, {0, 1})}, {u"q\u030C"}},
        // Accents that are characters of the text.
        {"a grave before a word (quoting code)", {Element(0, 0, u"`fus", {5, 5, 5, 5})}, {u"`fus"}},
        {"an accent alone over nothing", {Element(0, 0, u"ab", {5, 5}), Element(30, 0, u"\u00B4", {3})},
         {u"ab", u"\u00B4"}},
        {"an accent a line above", {Element(0, 0, u"ab", {5, 5}), Element(1, -12, u"\u00B4", {3})}, {u"ab", u"\u00B4"}},
        {"an accent over a digit", {Element(0, 0, u"1\u00A8", {5, 3}, {0, 1})}, {u"1\u00A8"}},
    };
    for (Case c : cases) {
        CombineDiacritics(c.Elements);
        EXPECT_EQ(Texts(c.Elements), c.Expected) << c.Name;
    }
}

TEST(TextDiacritics, AdjustmentsAndPlacesFollowTheCharacters) {
    // [(b) ... (`) 444 (o) -1000 (x)]: the accent's return adds to the
    // number after "b"; the word space after "o" stays after it.
    std::vector<TzpPDFTextElement> elements{
        Element(0, 0, u"b`ox", {5, 3, 5, 5}, {0, 6, 5, 20}, {0, -111, 444, -1000, 0})};
    CombineDiacritics(elements);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].FText, u"bòx");
    EXPECT_EQ(elements[0].FLength, 3);
    EXPECT_EQ(elements[0].FAdjustments, (std::vector<double>{0, 333, -1000, 0}));
    ASSERT_EQ(elements[0].FTextSpans.size(), 3u);
    EXPECT_EQ(elements[0].FTextSpans[1].Start, 5);
    EXPECT_EQ(BuildPieceText(elements[0]), "bò     x");

    // Elements without their characters' places keep their text.
    std::vector<TzpPDFTextElement> unplaced{Element(0, 0, u"e\u00B4", {5, 3}, {0, 1})};
    unplaced[0].FTextSpans.clear();
    CombineDiacritics(unplaced);
    EXPECT_EQ(unplaced[0].FText, u"e\u00B4");
}

// A page as TeX writes accents: in the word's TJ with kerns, and a raised
// accent of its own over a capital.
TEST(TextDiacritics, ExtractedPagesCarryTheAccentedLetters) {
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R /FI 11 0 R >> >> /Contents 4 0 R");
    // Helvetica: grave and acute 333 wide, o 556, E 667, dotless i 278.
    b.Stream(4, "",
             "BT /F1 10 Tf 72 700 Td [(The br) -111.5 (\\140) 444.5 (own ) (fox)] TJ ET "
             "BT /F1 10 Tf 72 680 Td (Ecole) Tj ET BT /F1 10 Tf 73.67 682.5 Td (\\264) Tj ET "
             "BT /FI 10 Tf 72 660 Td [(na) (\\250) 305.5 (\\001ve)] TJ ET");
    b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.Object(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                 "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [1 /dotlessi] >> >>");
    auto doc = test::LoadPdf(b.Build());
    ASSERT_TRUE(doc->IsLoaded());
    std::vector<std::string> words;
    for (const TzpTextLine& line : ExtractPageText(*doc, 1)) {
        std::size_t pos = 0;
        while ((pos = line.Text.find_first_not_of(' ', pos)) != std::string::npos) {
            const std::size_t end = std::min(line.Text.find(' ', pos), line.Text.size());
            words.push_back(line.Text.substr(pos, end - pos));
            pos = end;
        }
    }
    EXPECT_EQ(words, (std::vector<std::string>{"The", "bròwn", "fox", "École", "naïve"}));
}

}  // namespace
}  // namespace tolvane
