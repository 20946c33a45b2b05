// Transparency as the interpreter draws it, on a bitmap directly and through
// a recorded metafile (as the picture outputs draw pages): constant
// opacity of fills, strokes and text, blend modes, transparency groups
// drawn as one layer, luminosity and alpha soft masks with /BC and /TR, and
// groups nested beyond the limit.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "tests/render/render_support.h"

namespace tolvane {
namespace {

bool Near(QRgb a, QRgb b, int tolerance = 6) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A form XObject of the whole page around content; group: its /Group entry.
std::string Form(const std::string& content, const std::string& group = "") {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + group + " /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

const std::string kSquares = "1 0 0 rg 100 100 200 200 re f 200 200 200 200 re f";

// ExtGStates, group forms, masks and a font the cases name.
const std::map<int, std::string> kObjects{
    {5, "<< /ExtGState << /half 6 0 R /mul 7 0 R /lum 8 0 R /inv 9 0 R /alp 14 0 R /none 16 0 R >>"
        " /XObject << /grp 10 0 R /plain 11 0 R >> /Font << /F1 15 0 R >> >>"},
    {6, "<< /ca 0.5 /CA 0.5 >>"},
    {7, "<< /BM /Multiply >>"},
    // Luminosity of a white backdrop with nothing drawn: all shows.
    {8, "<< /SMask << /S /Luminosity /G 12 0 R /BC [1] >> >>"},
    // The same through a transfer function that inverts it: nothing shows.
    {9, "<< /SMask << /S /Luminosity /G 12 0 R /BC [1] /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >>"},
    {10, Form(kSquares, "/Group << /S /Transparency >>")},
    {11, Form(kSquares)},
    {12, Form("", "/Group << /S /Transparency /CS /DeviceGray >>")},
    // An alpha mask whose group covers the left half of the page.
    {13, Form("0 0 306 792 re f", "/Group << /S /Transparency >>")},
    {14, "<< /SMask << /S /Alpha /G 13 0 R >> >>"},
    {15, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    {16, "<< /SMask /None >>"},
};

struct TransparencyCase {
    const char* Name;
    const char* Content;   // drawn over a blue page (0 0 1)
    double X, Y;           // where to look, in points from the top left
    QRgb Expected;
};

class Transparency : public testing::TestWithParam<TransparencyCase> {};

TEST_P(Transparency, DirectAndThroughMetafile) {
    const TransparencyCase& c = GetParam();
    const std::string content = std::string("0 0 1 rg 0 0 612 792 re f ") + c.Content;
    auto document = test::OnePage(content, "/MediaBox [0 0 612 792] /Resources 5 0 R", kObjects);
    ASSERT_TRUE(document);
    EXPECT_TRUE(Near(test::PixelAt(test::RenderImage(*document), c.X, c.Y), c.Expected)) << "direct";
    EXPECT_TRUE(Near(test::PixelAt(test::RenderThroughMetafile(*document), c.X, c.Y), c.Expected)) << "metafile";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Transparency,
    testing::Values(
        TransparencyCase{"FillOpacity", "/half gs 1 0 0 rg 100 100 200 200 re f", 200, 592, qRgb(128, 0, 127)},
        TransparencyCase{"StrokeOpacity", "/half gs 1 0 0 RG 20 w 100 400 m 500 400 l S", 300, 392, qRgb(128, 0, 127)},
        TransparencyCase{"TextOpacity", "/half gs 1 0 0 rg BT /F1 200 Tf 100 100 Td (I) Tj ET", 128, 620,
                         qRgb(128, 0, 127)},
        TransparencyCase{"Multiply", "/mul gs 1 1 0 rg 100 100 200 200 re f", 200, 592, qRgb(0, 0, 0)},
        // A group at half opacity: its overlapping squares show as one.
        TransparencyCase{"GroupOverlap", "/half gs /grp Do", 250, 542, qRgb(128, 0, 127)},
        // Without a group each square is half opaque, so the overlap is redder.
        TransparencyCase{"FormOverlap", "/half gs /plain Do", 250, 542, qRgb(191, 0, 64)},
        TransparencyCase{"LuminosityBackdrop", "/lum gs 1 0 0 rg 100 100 200 200 re f", 200, 592, qRgb(255, 0, 0)},
        TransparencyCase{"LuminosityTransfer", "/inv gs 1 0 0 rg 100 100 200 200 re f", 200, 592, qRgb(0, 0, 255)},
        TransparencyCase{"AlphaMaskInside", "/alp gs 1 0 0 rg 100 100 400 200 re f", 200, 592, qRgb(255, 0, 0)},
        TransparencyCase{"AlphaMaskOutside", "/alp gs 1 0 0 rg 100 100 400 200 re f", 400, 592, qRgb(0, 0, 255)},
        TransparencyCase{"MaskNone", "/alp gs /none gs 1 0 0 rg 100 100 400 200 re f", 400, 592, qRgb(255, 0, 0)}),
    [](const testing::TestParamInfo<TransparencyCase>& info) { return std::string(info.param.Name); });

TEST(Transparency, NestingBeyondTheLimitIsDrawnPlainWithAWarning) {
    // Twenty-four group forms each invoking the next at 0.99 opacity: the inner
    // ones are drawn without their transparency, the page is still drawn.
    std::map<int, std::string> objects{{5, "<< /ExtGState << /a 6 0 R >> /XObject << /g 100 0 R >> >>"},
                                       {6, "<< /ca 0.99 >>"}};
    for (int i = 0; i < 24; ++i) {
        const std::string body = i < 23 ? "/a gs /g Do" : "1 0 0 rg 100 100 200 200 re f";
        objects[100 + i] = Form(body, "/Group << /S /Transparency >> /Resources << /ExtGState << /a 6 0 R >>"
                                      " /XObject << /g " + std::to_string(101 + i) + " 0 R >> >>");
    }
    auto document = test::OnePage("/a gs /g Do", "/MediaBox [0 0 612 792] /Resources 5 0 R", objects);
    ASSERT_TRUE(document);
    std::vector<std::string> warnings;
    document->OnWarning = [&warnings](TzpCustomPDFDocument&, const std::string& w) { warnings.push_back(w); };
    const QImage page = test::RenderThroughMetafile(*document);
    EXPECT_EQ(qRed(test::PixelAt(page, 200, 592)), 255);
    EXPECT_LT(qGreen(test::PixelAt(page, 200, 592)), 100);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.front().find("transparency groups and soft masks nested"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
