// Type 3 fonts drawn from their glyph procedures: where the glyphs land
// (widths through the font matrix, spacing, TJ numbers, rise, horizontal
// scaling, a negative size), what colour they take (d0 keeps the
// procedure's, d1 is a stencil in the text's), render mode 3, the font
// coming back after Q, and glyphs that show Type 3 text (another font's is
// drawn; their own font's, and chains deeper than the limit, are cut with a
// warning). Pages are drawn through a recorded metafile, as the picture
// outputs draw them, and probed at points of the page.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/render/render_support.h"
#include "tests/render/text/text_show_support.h"

namespace tolvane {
namespace {

// /T3 glyphs, 600 wide, drawn in 0..500 of glyph space (10 points at 20):
//   A a stencil square from 50 to 450 (its red ignored)
//   B a green square from 50 to 450 (its own colour)
//   C shows A of its own font, then a blue bar from 300 to 550
//   D shows A of /U3, another Type 3 font (a stencil square)
// /H is Helvetica.
std::unique_ptr<TzpPDFDocument> Type3Page(const std::string& content) {
    const std::string glyphs = "/Widths [600 600 600 600] /Encoding << /Differences [65 /box /tri /self /other] >> ";
    return test::FontPage(
        content, "/T3 5 0 R /H 7 0 R",
        {{5, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 600] "
             "/FirstChar 65 /LastChar 68 " + glyphs +
                 "/CharProcs << /box 10 0 R /tri 11 0 R /self 12 0 R /other 13 0 R >> "
                 "/Resources << /Font << /T3 5 0 R /U3 6 0 R >> >> >>"},
         {6, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 600] "
             "/FirstChar 65 /LastChar 65 /Widths [600] /Encoding << /Differences [65 /box] >> "
             "/CharProcs << /box 10 0 R >> >>"},
         {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
        {{10, {"", "600 0 0 0 500 500 d1 1 0 0 rg 50 0 400 500 re f"}},
         {11, {"", "600 0 d0 0 0.6 0 rg 50 0 400 500 re f"}},
         {12, {"", "600 0 d0 BT /T3 1 Tf (A) Tj ET 0 0 1 rg 300 0 250 500 re f"}},
         {13, {"", "600 0 d0 BT /U3 1000 Tf (A) Tj ET"}}});
}

enum class TzpInk { White, Blue, Green };

struct TzpProbe {
    double X, Y;  // points from the top-left corner
    TzpInk Ink;
};

struct TzpType3Case {
    const char* Name;
    std::string Text;  // inside BT ... ET, after 0 0 1 rg and /T3 20 Tf
    std::vector<TzpProbe> Probes;
    const char* Warning = nullptr;  // a part of the one warning expected
};

bool Looks(QRgb c, TzpInk ink) {
    const auto near = [c](int r, int g, int b) {
        return std::abs(qRed(c) - r) < 48 && std::abs(qGreen(c) - g) < 48 && std::abs(qBlue(c) - b) < 48;
    };
    switch (ink) {
        case TzpInk::White: return test::IsWhite(c);
        case TzpInk::Blue: return near(0, 0, 255);
        case TzpInk::Green: return near(0, 153, 0);
    }
    return false;
}

// The text origin is (100, 700): 92 points below the top edge. A 20-point
// glyph's square spans 1 to 9 points right of its origin and 10 above.
const TzpType3Case kCases[] = {
    {"a d1 glyph paints in the text colour", "100 700 Td (A) Tj", {{105, 87, TzpInk::Blue}, {105, 94, TzpInk::White}}},
    {"a d0 glyph keeps its own colour", "100 700 Td (B) Tj", {{105, 87, TzpInk::Green}}},
    {"a glyph showing its own font draws only its own paint", "100 700 Td (C) Tj",
     {{103, 87, TzpInk::White}, {110, 87, TzpInk::Blue}},
     "shows its own font"},
    {"a glyph showing another Type 3 font draws it", "100 700 Td (D) Tj", {{105, 87, TzpInk::Blue}}},
    {"render mode 3 draws nothing", "3 Tr 100 700 Td (AB) Tj", {{105, 87, TzpInk::White}, {117, 87, TzpInk::White}}},
    {"widths through the font matrix, character and word spacing", "2 Tc 10 Tw 100 700 Td (A B) Tj",
     {{105, 87, TzpInk::Blue}, {118, 87, TzpInk::White}, {131, 87, TzpInk::Green}}},
    {"TJ numbers move the next glyph", "100 700 Td [(A) -1000 (B)] TJ",
     {{117, 87, TzpInk::White}, {137, 87, TzpInk::Green}}},
    {"the next string starts where the last ended", "100 700 Td (A) Tj (B) Tj", {{117, 87, TzpInk::Green}}},
    {"the rise lifts the glyphs", "5 Ts 100 700 Td (A) Tj", {{105, 89, TzpInk::White}, {105, 79, TzpInk::Blue}}},
    {"Q brings back the Type 3 font", "q /H 20 Tf Q 100 700 Td (B) Tj", {{105, 87, TzpInk::Green}}},
    {"a negative size turns the glyphs half round", "/T3 -20 Tf 100 700 Td (B) Tj",
     {{95, 97, TzpInk::Green}, {105, 87, TzpInk::White}}},
    {"horizontal scaling narrows the glyphs and their advances", "50 Tz 100 700 Td (AB) Tj",
     {{102.5, 87, TzpInk::Blue}, {108.5, 87, TzpInk::Green}, {113, 87, TzpInk::White}}},
    {"the text matrix scales and moves the glyphs", "2 0 0 2 100 600 Tm (B) Tj",
     {{110, 182, TzpInk::Green}, {110, 175, TzpInk::Green}, {121, 182, TzpInk::White}}},
};

void PrintTo(const TzpType3Case& c, std::ostream* os) { *os << c.Name; }

class Type3Show : public testing::TestWithParam<TzpType3Case> {};

TEST_P(Type3Show, GlyphProceduresPaintWhereAndAsThePdfSays) {
    const TzpType3Case& c = GetParam();
    auto doc = Type3Page("0 0 1 rg BT /T3 20 Tf " + c.Text + " ET");
    std::vector<std::string> warnings;
    doc->OnWarning = [&warnings](TzpCustomPDFDocument&, const std::string& w) { warnings.push_back(w); };
    const QImage image = test::RenderThroughMetafile(*doc);
    for (const TzpProbe& probe : c.Probes) {
        const QRgb pixel = test::PixelAt(image, probe.X, probe.Y);
        EXPECT_TRUE(Looks(pixel, probe.Ink)) << "at (" << probe.X << ", " << probe.Y << "): " << std::hex << pixel;
    }
    if (c.Warning == nullptr) {
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings.front().find(c.Warning), std::string::npos) << warnings.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Type3, Type3Show, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TzpType3Case>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.Name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Fonts whose glyphs each show two glyphs of the next font, twenty deep:
// the chain is cut at the nesting limit with a warning, and what the outer
// glyphs paint is still drawn.
TEST(Type3Hostile, DeepChainsOfGlyphsAreCut) {
    constexpr int kFonts = 20;
    std::string fonts;
    std::map<int, std::string> objects;
    std::map<int, std::pair<std::string, std::string>> streams;
    for (int i = 0; i < kFonts; ++i) {
        const int font = 10 + i, procedure = 100 + i;
        fonts += "/T" + std::to_string(i) + " " + std::to_string(font) + " 0 R ";
        const std::string next = i + 1 < kFonts ? "/Font << /T" + std::to_string(i + 1) + " " +
                                                      std::to_string(font + 1) + " 0 R >>"
                                                : "";
        objects[font] = "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 600] "
                        "/FirstChar 65 /LastChar 65 /Widths [600] /Encoding << /Differences [65 /g] >> "
                        "/CharProcs << /g " + std::to_string(procedure) + " 0 R >> /Resources << " + next + " >> >>";
        const std::string inner = i + 1 < kFonts ? "BT /T" + std::to_string(i + 1) + " 0.5 Tf (AA) Tj ET " : "";
        streams[procedure] = {"", "600 0 d0 " + inner + "0 0 1 rg 0 0 100 100 re f"};
    }
    auto doc = test::FontPage("BT /T0 200 Tf 100 500 Td (A) Tj ET", fonts, objects, streams);
    std::vector<std::string> warnings;
    doc->OnWarning = [&warnings](TzpCustomPDFDocument&, const std::string& w) { warnings.push_back(w); };
    const QImage image = test::RenderThroughMetafile(*doc);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("nest more than 8"), std::string::npos) << warnings.front();
    // The outermost glyph's own square: 0 to 100 of glyph space at 200 points.
    EXPECT_TRUE(Looks(test::PixelAt(image, 110, 282), TzpInk::Blue));
}

}  // namespace
}  // namespace tolvane
