// The plain-text layout of text pieces: rounding, blanks for TJ numbers,
// ordering, blanks and empty lines for distances, the limits of a page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "render/text/zpTextLayout.h"

namespace tolvane {
namespace {

// A piece with its own storage for text and adjustments.
struct Piece {
    double X;
    double Y;
    std::u16string Text;
    std::vector<double> Adjustments = {};
    double Extent = 0;
    double EmHeight = 0;
};

// The lines of pieces given in content order: ordered, then laid out.
std::vector<std::string> Lines(const std::vector<Piece>& input, std::vector<std::size_t>* sources = nullptr) {
    std::vector<TzpTextPiece> pieces;
    for (std::size_t i = 0; i < input.size(); ++i)
        pieces.push_back({input[i].X, input[i].Y, input[i].Text, input[i].Adjustments,
                          CountCodePoints(input[i].Text), i, input[i].Extent, input[i].EmHeight});
    OrderTextPieces(pieces);
    std::vector<std::string> lines;
    for (const TzpLayoutLine& line : LayoutTextLines(pieces)) {
        lines.push_back(line.Text);
        if (sources) sources->push_back(line.Source ? *line.Source : SIZE_MAX);
    }
    return lines;
}

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

TEST(TextLayout, RoundsHalvesToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {
        {2.5, 2},  {3.5, 4},   {0.5, 0},    {1.5, 2},  {-2.5, -2}, {-3.5, -4}, {-0.5, 0},
        {2.49, 2}, {2.51, 3},  {72.0 / 7, 10}, {162.5 / 25, 6}, {337.5 / 25, 14}, {-0.4, 0}, {1e15 + 0.5, 1e15},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(TextLayout, PieceTextGetsBlanksForLargeAdjustments) {
    struct Case {
        std::u16string Text;
        std::vector<double> Adjustments;
        std::string Expected;
    };
    const Case cases[] = {
        {u"ABC", {0, 0, -200, 0}, "AB C"},     // |-200| / 25 = 8, 8 div 7 = 1
        {u"ABC", {0, 0, -150, 0}, "ABC"},      // 6 units: no blank
        {u"ABC", {0, 0, 200, 0}, "ABC"},       // a number that moves the next character back: never a blank
        {u"ABC", {0, 0, 1000, 0}, "ABC"},
        {u"AB", {0, -162.5}, "AB"},            // after the last character: never read
        {u"AB", {0, -162.5, 0}, "AB"},         // 6.5 rounds to 6
        {u"AB", {0, -162.6, 0}, "A B"},        // 6.504 rounds to 7
        {u"AB", {0, -337.4, 0}, "A B"},        // 13.496 -> 13 -> 1 blank
        {u"AB", {0, -337.5, 0}, "A  B"},       // 13.5 -> 14 -> 2 blanks
        {u"AB", {-5000}, "AB"},                // entry 0 (before the first character) is never read
        {u"ABC", {0, -1000}, "A" + Blanks(5) + "BC"},  // 40 -> 5 blanks; index 2 is beyond the array
        {u"", {0, -1000}, ""},
        {u"Ωμέγα Привет", {}, "Ωμέγα Привет"},  // written as UTF-8, not through a code page
        {u"日本", {0, -1000, 0}, "日" + Blanks(5) + "本"},
        // A character outside the BMP is one character: the number after it
        // is the one after its second unit.
        {u"A\U0001F600B", {0, 0, -1000, -200, 0}, "A\U0001F600 B"},
        {std::u16string(u"A") + char16_t(0xD800) + u"B", {}, "A\uFFFDB"},  // a lone surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildPieceText(c.Text, c.Adjustments), c.Expected)
            << std::string(c.Expected) << " from " << c.Text.size() << " units";
    }
}

TEST(TextLayout, CountsCharactersNotUnits) {
    EXPECT_EQ(CountCodePoints(u"abc"), 3u);
    EXPECT_EQ(CountCodePoints(u"日本語"), 3u);
    EXPECT_EQ(CountCodePoints(u"x\U0001F600y"), 3u);
    EXPECT_EQ(CountCodePoints(std::u16string(1, char16_t(0xDC00))), 1u);
    EXPECT_EQ(CountCodePoints(u""), 0u);
}

TEST(TextLayout, BlanksAndEmptyLinesStandForDistances) {
    struct Case {
        const char* Name;
        std::vector<Piece> Pieces;
        std::vector<std::string> Expected;
    };
    auto withEmpty = [](std::size_t empty, std::vector<std::string> rest) {
        std::vector<std::string> lines(empty, "");
        lines.insert(lines.end(), rest.begin(), rest.end());
        return lines;
    };
    const Case cases[] = {
        {"x 72, y 100: 7 empty lines, 10 blanks", {{72, 100, u"Hello"}}, withEmpty(7, {Blanks(10) + "Hello"})},
        {"lines 14 points apart", {{0, 0, u"A"}, {0, 14, u"B"}}, {"A", "", "B"}},
        {"lines 12 points apart", {{0, 0, u"A"}, {0, 12, u"B"}}, {"A", "", "B"}},
        {"lines 6 points apart", {{0, 0, u"A"}, {0, 6, u"B"}}, {"A", "B"}},
        {"lines 7 points apart (0.5 rounds to 0)", {{0, 0, u"A"}, {0, 7, u"B"}}, {"A", "B"}},
        {"lines 21 points apart (1.5 rounds to 2)", {{0, 0, u"A"}, {0, 21, u"B"}}, {"A", "", "", "B"}},
        {"counted from the previous line, not the top", {{0, 28, u"A"}, {0, 56, u"B"}}, {"", "", "A", "", "", "B"}},
        {"one baseline: Round((150 - 107) / 7) blanks",
         {{72, 0, u"Hello"}, {150, 0, u"World"}},
         {Blanks(10) + "Hello" + Blanks(6) + "World"}},
        {"the same position: no blank", {{72, 0, u"Hello"}, {72, 0, u"World"}}, {Blanks(10) + "HelloWorld"}},
        {"overlapping pieces: no blank", {{0, 0, u"Hello"}, {20, 0, u"World"}}, {"HelloWorld"}},
        {"y 0.01 apart: two lines, by y", {{0, 100.01, u"B"}, {0, 100, u"A"}}, withEmpty(7, {"A", "B"})},
        {"left to right on a line", {{100, 0, u"C"}, {0, 0, u"A"}, {50, 0, u"B"}},
         {"A" + Blanks(6) + "B" + Blanks(6) + "C"}},
        {"x 17.5: 2.5 columns round to 2", {{17.5, 0, u"A"}}, {Blanks(2) + "A"}},
        {"x 24.5: 3.5 columns round to 4", {{24.5, 0, u"A"}}, {Blanks(4) + "A"}},
        {"negative positions: no blanks, no empty lines", {{-50, -30, u"A"}}, {"A"}},
        {"width counted in characters (CJK)", {{0, 0, u"日本"}, {28, 0, u"X"}}, {"日本  X"}},
        {"width counted in characters (outside the BMP)", {{0, 0, u"\U0001F600"}, {14, 0, u"X"}},
         {"\U0001F600 X"}},
        {"an empty piece still starts its line", {{14, 0, u""}, {28, 14, u"B"}}, {Blanks(2), "", Blanks(4) + "B"}},
        {"adjustments inside a piece", {{0, 0, u"AB", {0, -1000, 0}}, {70, 0, u"C"}},
         {"A     B" + Blanks(8) + "C"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.Pieces), c.Expected) << c.Name;
}

TEST(TextLayout, RealExtentsTellWordsFromPiecesOfOneWord) {
    struct Case {
        const char* Name;
        std::vector<Piece> Pieces;
        std::string Expected;
    };
    const Case cases[] = {
        // Small type: the grid's 7 points a character overlap the next word.
        {"separate words in small type get a blank",
         {{0, 0, u"the", {}, 15, 10}, {18, 0, u"alpha", {}, 25, 10}}, "the alpha"},
        {"without their extent the grid runs them together",
         {{0, 0, u"the"}, {18, 0, u"alpha"}}, "thealpha"},
        {"touching pieces are one word", {{0, 0, u"Bib", {}, 15, 10}, {15.5, 0, u"TeX", {}, 15, 10}}, "BibTeX"},
        {"kerned closer still one word", {{0, 0, u"W", {}, 9, 10}, {8.2, 0, u"A", {}, 7, 10}}, "WA"},
        // Large type: the grid is too narrow and would pull one word apart.
        {"one word in large type stays whole", {{0, 0, u"CAN", {}, 30, 20}, {30, 0, u"ADA", {}, 30, 20}}, "CANADA"},
        {"a wide gap keeps the grid's blanks",
         {{72, 0, u"Hello", {}, 27.3, 12}, {150, 0, u"World", {}, 29.3, 12}}, Blanks(10) + "Hello" + Blanks(6) + "World"},
        {"a string shown where the last began follows it",
         {{0, 0, u"Hello", {}, 27.3, 12}, {0, 0, u"World", {}, 29.3, 12}}, "HelloWorld"},
        // A string placed by its own positioning inside a word (an accent
        // over the "o") ends before the word does: what follows is measured
        // from the word's end, not the accent's.
        {"a string inside a word does not split it",
         {{0, 0, u"bro", {}, 14, 10}, {10, 0, u"`", {}, 3, 10}, {14, 0, u"wn", {}, 12, 10}}, "bro`wn"},
        {"nor does one over its first letter",
         {{0, 0, u"q", {}, 5, 10}, {1, 0, u"`", {}, 3, 10}, {5, 0, u"uick", {}, 20, 10}}, "q`uick"},
        {"a word after it still gets its blank",
         {{0, 0, u"bro", {}, 14, 10}, {10, 0, u"`", {}, 3, 10}, {17, 0, u"wn", {}, 12, 10}}, "bro` wn"},
        {"a piece of unknown extent ends the reach",
         {{0, 0, u"long", {}, 40, 10}, {10, 0, u"x"}, {30, 0, u"y", {}, 5, 10}}, "longx  y"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.Pieces), std::vector<std::string>{c.Expected}) << c.Name;
}

TEST(TextLayout, RaisedAndLoweredTextJoinsItsLine) {
    struct Case {
        const char* Name;
        std::vector<Piece> Pieces;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        // TeX's logo: a smaller A raised, an E lowered by half an ex.
        {"the pieces of the LaTeX logo",
         {{0, 100, u"L", {}, 6, 10}, {4, 97.9, u"A", {}, 5, 7.5}, {8, 100, u"T", {}, 6, 10},
          {13.5, 102.2, u"E", {}, 6, 10}, {19, 100, u"X is a typesetter", {}, 80, 10}},
         {"LATEX is a typesetter"}},
        {"a footnote mark", {{0, 100, u"word", {}, 20, 10}, {20.5, 96.5, u"1", {}, 3.5, 7}}, {"word1"}},
        {"a subscript", {{0, 100, u"H", {}, 7, 10}, {7.2, 102, u"2", {}, 3.5, 7}, {10.8, 100, u"O", {}, 7, 10}},
         {"H2O"}},
        // Lines of a paragraph stay apart, and a drop cap does not pull in
        // the lines beside it (its line has fewer characters).
        {"lines 12 points apart", {{0, 100, u"one", {}, 15, 10}, {0, 112, u"two", {}, 15, 10}}, {"one", "two"}},
        {"a drop cap",
         {{0, 100, u"nce upon", {}, 40, 10}, {0, 112, u"a time there", {}, 60, 10}, {-30, 110, u"O", {}, 30, 30}},
         {"nce upon", "O", "a time there"}},
        {"a run of as many characters", {{0, 100, u"ab", {}, 10, 10}, {20, 103, u"cd", {}, 10, 10}},
         {"ab", "   cd"}},
        {"em size not known", {{0, 100, u"ab"}, {20, 103, u"c"}}, {"ab", "   c"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Lines(c.Pieces);
        // Empty lines above stand for the distance from the top; not the point here.
        while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
        std::erase_if(lines, [](const std::string& line) { return line.empty(); });
        EXPECT_EQ(lines, c.Expected) << c.Name;
    }
}

TEST(TextLayout, EqualPositionsKeepContentOrder) {
    // A selection sort that swaps the smallest element into place would put
    // "B" before "A" here (the y 0 piece is swapped with "A").
    std::vector<std::size_t> sources;
    EXPECT_EQ(Lines({{0, 20, u"A"}, {0, 20, u"B"}, {0, 0, u"C"}}, &sources),
              (std::vector<std::string>{"C", "", "AB"}));
    EXPECT_EQ(sources, (std::vector<std::size_t>{2, SIZE_MAX, 0}));

    // Many pieces on few positions: ordered by (y, x), content order within equal keys.
    std::vector<TzpTextPiece> pieces;
    std::vector<std::u16string> texts;
    unsigned state = 12345;
    for (std::size_t i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        pieces.push_back({double((state >> 8) % 5) * 10, double((state >> 16) % 7) * 3, u"x", {}, 1, i});
    }
    OrderTextPieces(pieces);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const TzpTextPiece& a = pieces[i - 1];
        const TzpTextPiece& b = pieces[i];
        ASSERT_TRUE(a.Y < b.Y || (a.Y == b.Y && (a.X < b.X || (a.X == b.X && a.Source < b.Source)))) << i;
    }
}

TEST(TextLayout, LineObjectsNameTheFirstPieceOfTheirLine) {
    std::vector<std::size_t> sources;
    const auto lines = Lines({{80, 14, u"right"}, {0, 14, u"left"}, {0, 0, u"top"}}, &sources);
    EXPECT_EQ(lines, (std::vector<std::string>{"top", "", "left" + Blanks(7) + "right"}));
    EXPECT_EQ(sources, (std::vector<std::size_t>{2, SIZE_MAX, 1}));
}

TEST(TextLayout, HostileDistancesAreRefusedNotWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Piece> refused[] = {
        {{1e12, 0, u"far right"}},
        {{0, 1e12, u"far down"}},
        {{0, inf, u"infinitely far"}},
        {{0, 0, u"AB", {0, -1e300, 0}}},
    };
    for (const auto& pieces : refused) EXPECT_THROW(Lines(pieces), ELimitExceeded) << pieces[0].X << " " << pieces[0].Y;

    // Many lines far apart add up against the page's limit as well.
    std::vector<Piece> tall;
    for (int i = 0; i < 3; ++i) tall.push_back({0, i * 600000.0 * kPointsPerLine, u"x"});
    EXPECT_THROW(Lines(tall), ELimitExceeded);

    // NaN positions give neither blanks nor empty lines, and sort last.
    EXPECT_EQ(Lines({{nan, nan, u"B"}, {0, 0, u"A"}}), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace tolvane
