// The interpreter's graphics state: transforms (cm, Tm, Td, q/Q, BT/ET),
// colours and colour spaces, opacity from ExtGState resources, line style
// and dashes, and the errors that end a stream.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "render/content/zpColorManagement.h"
#include "render/content/zpColorSpaces.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using test::OnePage;
using test::RunContent;

// Resources shared by the colour tests: ExtGState and ColorSpace entries
// of every kind the resolver knows.
std::unique_ptr<TzpPDFDocument> ColorDocument() {
    const std::string resources =
        "/Resources << /ExtGState << /GS0 5 0 R /GSd << /ca 0.5 >> /GSint 6 0 R >>"
        " /ColorSpace << /Cal1 20 0 R /Cal2 21 0 R /Icc3 22 0 R /Icc1 23 0 R /Icc4 24 0 R /IccAlt 25 0 R"
        " /IccLab 26 0 R /SepCMYK 27 0 R /SepRGB 28 0 R /SepRef 29 0 R /SepIcc 30 0 R /Idx 31 0 R"
        " /SepLab 33 0 R /Direct [/CalRGB << >>] /DirectSep [/Separation /S /DeviceGray 50 0 R]"
        " /NotArray 32 0 R >> >>";
    return OnePage("", "/MediaBox [0 0 612 792] " + resources,
                   {{5, "<< /Type /ExtGState /ca 0.5 /CA 0.25 /LW 9 >>"},
                    {6, "<< /CA 0 /ca 1 >>"},
                    {20, "[/CalRGB << /WhitePoint [1 1 1] >>]"},
                    {21, "[/CalGray << /WhitePoint [1 1 1] >>]"},
                    {22, "[/ICCBased 40 0 R]"},
                    {23, "[/ICCBased 41 0 R]"},
                    {24, "[/ICCBased 42 0 R]"},
                    {25, "[/ICCBased 43 0 R]"},
                    {26, "[/ICCBased 44 0 R]"},
                    {27, "[/Separation /Spot /DeviceCMYK 50 0 R]"},
                    {28, "[/Separation /Spot /DeviceRGB 50 0 R]"},
                    {29, "[/Separation /Spot 20 0 R 50 0 R]"},
                    {30, "[/Separation /Spot 23 0 R 50 0 R]"},
                    {31, "[/Indexed /DeviceRGB 1 <FF000000FF00>]"},
                    {32, "/DeviceRGB"},
                    {33, "[/Separation /Spot /Lab 50 0 R]"},
                    {40, "<< /N 3 /Length 0 >>\nstream\n\nendstream"},
                    {41, "<< /N 1 /Length 0 >>\nstream\n\nendstream"},
                    {42, "<< /N 4 /Length 0 >>\nstream\n\nendstream"},
                    {43, "<< /N 3 /Alternate /DeviceCMYK /Length 0 >>\nstream\n\nendstream"},
                    {44, "<< /N 3 /Alternate /Lab /Length 0 >>\nstream\n\nendstream"},
                    {50, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>"}});
}

TEST(ContentColorSpaces, ResolveColorSpaceName) {
    auto doc = ColorDocument();
    struct Case {
        const char* Name;
        TzpDeviceSpace Space;
        bool Separation;
    };
    const Case cases[] = {
        {"/Cal1", TzpDeviceSpace::RGB, false},     {"/Cal2", TzpDeviceSpace::Gray, false},
        {"/Icc3", TzpDeviceSpace::RGB, false},     {"/Icc1", TzpDeviceSpace::Gray, false},
        {"/Icc4", TzpDeviceSpace::CMYK, false},    {"/IccAlt", TzpDeviceSpace::CMYK, false},
        {"/IccLab", TzpDeviceSpace::None, false},  {"/SepCMYK", TzpDeviceSpace::CMYK, true},
        {"/SepRGB", TzpDeviceSpace::RGB, true},    {"/SepRef", TzpDeviceSpace::RGB, true},
        {"/SepIcc", TzpDeviceSpace::Gray, true},   {"/Idx", TzpDeviceSpace::None, false},
        {"/SepLab", TzpDeviceSpace::None, true},   {"/DirectSep", TzpDeviceSpace::Gray, true},
        {"/Direct", TzpDeviceSpace::RGB, false},   {"/NotArray", TzpDeviceSpace::None, false},
        {"/Missing", TzpDeviceSpace::None, false},
    };
    for (const Case& c : cases) {
        const TzpColorSpaceResolution r = ResolveColorSpaceName(*doc, c.Name, 1);
        EXPECT_EQ(r.Space, c.Space) << c.Name;
        EXPECT_EQ(r.Separation, c.Separation) << c.Name;
    }
    EXPECT_EQ(DeviceSpaceName(TzpDeviceSpace::CMYK), "DeviceCMYK");
    EXPECT_EQ(DeviceSpaceName(TzpDeviceSpace::None), "");
}

struct ColorCase {
    const char* Content;
    TARGB Fill;
    TARGB Stroke;
    int OperandsLeft;
};

TEST(ContentColors, OperatorsSpacesAndOpacity) {
    auto doc = ColorDocument();
    constexpr TARGB black = 0xFF000000u;
    const ColorCase cases[] = {
        // Device colours; R(0.5) is 128.
        {"0.5 g", 0xFF808080u, black, 0},
        {"1 0 0 rg", 0xFFFF0000u, black, 0},
        {"0.2 G 0 1 0 RG", black, 0xFF00FF00u, 0},
        {"2 g -1 0 0 RG", 0xFFFFFFFFu, black, 0},
        // Opacity: /ca 0.5 and /CA 0.25 go into the alpha of later device colours.
        {"/GS0 gs 0 0 1 rg 1 0 0 RG", 0x800000FFu, 0x40FF0000u, 0},
        {"1 0 0 rg /GS0 gs", 0x80FF0000u, 0x40000000u, 0},
        {"/GSint gs 0 0 1 RG", black, 0x000000FFu, 0},
        // Colours set in a space are opaque.
        {"/GS0 gs /DeviceRGB cs 0 0 1 sc", 0xFF0000FFu, 0x40000000u, 0},
        // q keeps the opacities; Q brings back the saved ones.
        {"/GS0 gs q 1 0 0 rg", 0x80FF0000u, 0x40000000u, 0},
        {"/GS0 gs 1 0 0 rg q", 0x80FF0000u, 0x40000000u, 0},
        {"/GS0 gs 1 0 0 rg q /Missing gs", 0x80FF0000u, 0x40000000u, 0},
        {"q 1 0 0 RG 0 1 0 rg Q", black, black, 0},
        {"q /GS0 gs Q 1 0 0 rg 0 1 0 RG", 0xFFFF0000u, 0xFF00FF00u, 0},
        {"/GS0 gs q /GSint gs Q 1 0 0 RG 0 0 1 rg", 0x800000FFu, 0x40FF0000u, 0},
        // ExtGState entries count given by reference or directly.
        {"/GSd gs 0 0 1 rg", 0x800000FFu, black, 0},
        // Setting a space sets exactly its flag.
        {"/DeviceGray cs /DeviceRGB cs 1 0 0 sc", 0xFFFF0000u, black, 0},
        // CalRGB with a white point of [1 1 1] and no matrix keeps pure blue blue.
        {"/DeviceGray CS /Cal1 CS 0 0 1 SC", black, 0xFF0000FFu, 0},
        {"/Direct cs 0 1 0 sc", 0xFF00FF00u, black, 0},
        {"/Icc3 cs 0 0 1 sc", 0xFF0000FFu, black, 0},
        // An empty profile is refused; an /Alternate of another size than /N
        // gives way to /N (3: the last three operands as RGB).
        {"/IccAlt cs 1 0 0 0 scn", black, black, 1},
        {"/DeviceRGB cs /Missing cs 1 0 0 sc", black, black, 3},
        // Separation through its tint transform (function 50 gives no colour
        // in its first three outputs: black in an RGB alternate), with sc as
        // with scn; a device space named after it is that space again.
        {"/SepRef cs 0.25 scn", black, black, 0},
        {"/SepRef cs 0.25 sc", black, black, 0},
        {"/SepRGB cs 0.25 scn", black, black, 0},
        {"/SepRef cs /DeviceGray cs 0.25 sc", 0xFF404040u, black, 0},
        {"/SepRef CS /DeviceGray CS 0.25 SC", black, 0xFF404040u, 0},
        // A Separation over a bare /Lab name (no space): the tint is left.
        {"/SepLab cs 0.5 scn", black, black, 1},
        // In a Pattern space scn takes the pattern's name (one the resources
        // lack paints nothing) and leaves the colour as it was.
        {"/Pattern cs /P0 scn", black, black, 0},
        {"/Pattern cs 0.5 scn", black, black, 1},
    };
    for (const ColorCase& c : cases) {
        const auto run = RunContent(*doc, c.Content);
        EXPECT_EQ(run.Error, "") << c.Content;
        EXPECT_EQ(run.Parser->FillColor(), c.Fill) << c.Content;
        EXPECT_EQ(run.Parser->StrokeColor(), c.Stroke) << c.Content;
        EXPECT_EQ(run.Parser->OperandCount(), c.OperandsLeft) << c.Content;
    }

    // DeviceCMYK colours go through the document's CMYK profile (the simple
    // formula without one), operands taken as c m y k, from k, K, sc and SC
    // alike, and so does a Separation's CMYK alternate.
    const TzpColorTransformPtr profile = doc->ColorManagement().DeviceCMYK();
    const auto cmyk = [&](double c, double m, double y, double k) {
        const double v[4] = {c, m, y, k};
        const TzpRGBBytes rgb = profile ? profile->ToRGB(v) : CmykToRgb(c, m, y, k);
        return MakeColor(255, rgb.R, rgb.G, rgb.B);
    };
    const ColorCase cmykCases[] = {
        {"0 0 0 1 k", cmyk(0, 0, 0, 1), black, 0},
        {"1 0 0 0 k 0 1 0 0 K", cmyk(1, 0, 0, 0), cmyk(0, 1, 0, 0), 0},
        {"0.5 0.5 0 0.5 k", cmyk(0.5, 0.5, 0, 0.5), black, 0},
        {"/DeviceGray cs /DeviceCMYK cs 0 1 0 0 sc", cmyk(0, 1, 0, 0), black, 0},
        {"/DeviceCMYK CS 0 1 0 0 SC", black, cmyk(0, 1, 0, 0), 0},
        {"/SepCMYK cs 0.6 scn", cmyk(0, 0, 0, 0.6), black, 0},
    };
    for (const ColorCase& c : cmykCases) {
        const auto run = RunContent(*doc, c.Content);
        EXPECT_EQ(run.Parser->FillColor(), c.Fill) << c.Content;
        EXPECT_EQ(run.Parser->StrokeColor(), c.Stroke) << c.Content;
        EXPECT_EQ(run.Parser->OperandCount(), c.OperandsLeft) << c.Content;
    }
    EXPECT_NE(cmyk(1, 0, 0, 0), 0xFF00FFFFu) << "a printed cyan, not the screen's";
}

TEST(ContentColors, FlagsAndSeparationState) {
    auto doc = ColorDocument();
    // A space that converts its own colours (CalRGB, Separation) clears
    // the device flags and leaves the Separation flag alone.
    auto run = RunContent(*doc, "/DeviceGray cs /Cal1 cs /SepCMYK CS /DeviceRGB CS");
    EXPECT_EQ(run.Parser->FillSpace(), (TzpColorSpaceFlags{false, false, false}));
    EXPECT_EQ(run.Parser->StrokeSpace(), (TzpColorSpaceFlags{false, true, false}));
    EXPECT_FALSE(run.Parser->Separation());
    EXPECT_FALSE(run.Parser->PatternOperands());
    run = RunContent(*doc, "/SepCMYK cs /Cal2 cs 0 scn");
    EXPECT_FALSE(run.Parser->Separation());
    EXPECT_TRUE(run.Parser->PatternOperands());
    EXPECT_EQ(run.Parser->FillColor(), 0xFF000000u);
    // q does not save the flags: Q leaves them as they are.
    run = RunContent(*doc, "q /DeviceCMYK cs Q");
    EXPECT_EQ(run.Parser->FillSpace(), (TzpColorSpaceFlags{false, false, true}));
}

TEST(ContentTransforms, ConcatenationTextMatricesAndSavedStates) {
    auto doc = OnePage("");
    struct Case {
        const char* Content;
        TzpMatrix6 CTM;
    };
    const Case cases[] = {
        {"", {1, 0, 0, 1, 0, 792}},
        {"1 0 0 1 50 50 cm", {1, 0, 0, 1, 50, 742}},
        {"2 0 0 2 0 0 cm 1 0 0 1 10 10 cm", {2, 0, 0, 2, 20, 772}},
        {"0 1 -1 0 100 0 cm", {0, -1, 1, 0, 100, 792}},
        {"q 2 0 0 2 0 0 cm Q", {1, 0, 0, 1, 0, 792}},
        {"q 2 0 0 2 0 0 cm q 1 0 0 1 5 5 cm Q", {2, 0, 0, 2, 0, 792}},
    };
    for (const Case& c : cases) {
        const auto run = RunContent(*doc, c.Content);
        EXPECT_EQ(run.Error, "") << c.Content;
        EXPECT_EQ(run.Parser->CTM(), c.CTM) << c.Content;
    }

    // Tm starts from the last cm; Td moves the line matrix; ET returns to the CTM.
    auto run = RunContent(*doc, "2 0 0 2 0 0 cm BT 1 0 0 1 10 10 Tm");
    EXPECT_TRUE(run.Parser->InText());
    EXPECT_EQ(run.Parser->TextTransform().Elements(), (TzpMatrix6{2, 0, 0, 2, 20, 772}));
    run = RunContent(*doc, "BT 1 0 0 1 10 20 Tm 5 5 Td");
    EXPECT_EQ(run.Parser->TextTransform().Elements(), (TzpMatrix6{1, 0, 0, 1, 15, 767}));
    run = RunContent(*doc, "BT 12 TL 1 0 0 1 10 100 Tm T* 0 -14 TD");
    EXPECT_EQ(run.Parser->TextTransform().Elements(), (TzpMatrix6{1, 0, 0, 1, 10, 718}));
    EXPECT_EQ(run.Parser->TextState().Spacing.Leading, 14);
    run = RunContent(*doc, "3 0 0 3 0 0 cm BT 1 0 0 1 9 9 Tm ET");
    EXPECT_FALSE(run.Parser->InText());
    EXPECT_EQ(run.Parser->TextTransform().Elements(), (TzpMatrix6{3, 0, 0, 3, 0, 792}));
}

TEST(ContentTransforms, QRestoresTheTextState) {
    auto doc = OnePage("");
    const auto run = RunContent(*doc, "BT /F1 12 Tf 1 Tc 2 Tw 3 TL 4 Ts 2 Tr 50 Tz q 9 Tc 9 Tw 9 Tr 80 Tz /F2 8 Tf Q");
    ASSERT_EQ(run.Error, "");
    const TzpTextState& text = run.Parser->TextState();
    // The whole text state comes back with Q.
    EXPECT_EQ(text.Spacing, (TzpTextSpacing{1, 2, 3, 4}));
    EXPECT_EQ(text.RenderMode, 2);
    EXPECT_EQ(text.FontResource, "/F1");
    EXPECT_EQ(text.FontSize, 12);
    EXPECT_EQ(text.HorizontalScaling, 50);
}

TEST(ContentTransforms, PageGeometryOfBoxesAndRotation) {
    struct Case {
        const char* Page;
        double Width, Height;
        TzpMatrix6 CTM;
    };
    const Case cases[] = {
        {"/MediaBox [0 0 612 792]", 612, 792, {1, 0, 0, 1, 0, 792}},
        {"/MediaBox [0 0 595.3 841.9]", 595.3, 841.9, {1, 0, 0, 1, 0, 841.9f}},
        {"/MediaBox [0 0 612 792] /CropBox [100 200 400 600]", 300, 400, {1, 0, 0, 1, -100, 600}},
        {"/MediaBox [612 792 0 0]", 612, 792, {1, 0, 0, 1, 0, 792}},
        {"/MediaBox [0 0 612 792] /CropBox [-50 -50 100 100]", 100, 100, {1, 0, 0, 1, 0, 100}},
        {"/MediaBox [0 0 612 792] /Rotate 90", 792, 612, {0, 1, -1, 0, 0, 0}},
        {"/MediaBox [0 0 612 792] /Rotate 180", 612, 792, {-1, 0, 0, -1, 612, 0}},
        {"/MediaBox [0 0 612 792] /Rotate -90", 792, 612, {0, -1, 1, 0, 792, 612}},
        {"/MediaBox [0 0 612 792] /Rotate 45", 612, 792, {1, 0, 0, 1, 0, 792}},
        {"/MediaBox [0 0 612 792] /CropBox [0 0 0 0]", 612, 792, {1, 0, 0, 1, 0, 792}},
    };
    for (const Case& c : cases) {
        auto doc = OnePage("", c.Page);
        const auto size = doc->GetRenderPageSize(1);
        EXPECT_NEAR(size[0], c.Width, 1e-9) << c.Page;
        EXPECT_NEAR(size[1], c.Height, 1e-9) << c.Page;
        EXPECT_EQ(RunContent(*doc, "").Parser->CTM(), c.CTM) << c.Page;
    }
}

TEST(ContentLineStyle, WidthJoinsCapsAndMiter) {
    auto doc = OnePage("");
    auto run = RunContent(*doc, "3 w 1 j 1 J 4 M");
    EXPECT_EQ(run.Parser->LineWidth(), 3);
    EXPECT_EQ(run.Parser->Pen().GetWidth(), 3);
    EXPECT_EQ(run.Parser->Pen().GetLineJoin(), LineJoinRound);
    EXPECT_EQ(run.Parser->Pen().GetStartCap(), LineCapRound);
    EXPECT_EQ(run.Parser->Pen().GetDashCap(), DashCapRound);
    EXPECT_EQ(run.Parser->Pen().GetMiterLimit(), 4);
    run = RunContent(*doc, "2 j 1 J 5 j 2 J");  // 5 and 2 (projecting) leave the pen as it was
    EXPECT_EQ(run.Parser->Pen().GetLineJoin(), LineJoinBevel);
    EXPECT_EQ(run.Parser->Pen().GetEndCap(), LineCapRound);
    run = RunContent(*doc, "1 j 0 j 1 J 0 J 0.5 i");
    EXPECT_EQ(run.Parser->Pen().GetLineJoin(), LineJoinMiter);
    EXPECT_EQ(run.Parser->Pen().GetStartCap(), LineCapFlat);
    EXPECT_EQ(run.Parser->Flatness(), 0.5f);
    // Width and dash token are saved by q with the pen.
    run = RunContent(*doc, "[3 2]0 d 2 w q [] 0 d 5 w Q");
    EXPECT_EQ(run.Parser->Dash(), "[3 2]0");
    EXPECT_EQ(run.Parser->LineWidth(), 2);
    EXPECT_EQ(run.Parser->Pen().GetWidth(), 2);
}

TEST(ContentLineStyle, DashTokensAppliedAtStroke) {
    auto doc = OnePage("");
    struct Case {
        const char* Content;  // followed by a stroked line
        std::vector<float> Pattern;
        float Offset;
    };
    const Case cases[] = {
        {"[6 2] 0 d", {6, 2}, 0},
        {"2 w [6 2] 0 d", {3, 1}, 0},
        {"[4] 0 d", {4, 4}, 0},
        {"[1 2 3] 0 d", {1, 2, 3, 1, 2, 3}, 0},
        {"[0 2] 0 d", {0.25f, 2}, 0},
        {"[3  2] 1 d", {3, 2}, 1},
        {"4 w [8 4] 2 d", {2, 1}, 0.5f},
        {"0.5 w [3 1] 1 d", {3, 1}, 2},
        {"0 w [3 1] 1 d", {3, 1}, 1},
        {"[6 2] 0 d 0 0 m 9 9 l S [] 0 d", {}, 0},
        {"[6 2] 0 d 0 0 m 9 9 l S [] 5 d", {6, 2}, 0},
        // A dash or width set inside q ends at Q.
        {"q [6 2] 0 d 0 0 m 9 9 l S Q", {}, 0},
        {"q 2 w Q [6 2] 0 d", {6, 2}, 0},
        {"[6 2] 0 d q [] 0 d 4 w 0 0 m 9 9 l S Q", {6, 2}, 0},
    };
    for (const Case& c : cases) {
        const auto run = RunContent(*doc, std::string(c.Content) + " 0 0 m 100 0 l S");
        ASSERT_EQ(run.Error, "") << c.Content;
        const TGPPen& pen = run.Parser->Pen();
        EXPECT_EQ(pen.DashPattern(), c.Pattern) << c.Content;
        EXPECT_EQ(pen.GetDashStyle(), c.Pattern.empty() ? DashStyleSolid : DashStyleCustom) << c.Content;
        EXPECT_FLOAT_EQ(pen.GetDashOffset(), c.Offset) << c.Content;
    }
    // The dash token is read at the stroke: a bad one ends the stream there.
    const auto run = RunContent(*doc, "[3 x] 0 d 0 0 m 1 1 l 1 0 0 rg S 0 1 0 rg");
    EXPECT_EQ(run.Error, "'x' is not a valid floating point value");
    EXPECT_EQ(run.Parser->FillColor(), 0xFFFF0000u);
}

TEST(ContentErrors, EndTheStreamAtTheFailingOperator) {
    auto doc = OnePage("");
    struct Case {
        const char* Content;
        const char* Error;
    };
    const Case cases[] = {
        {"1 0 0 rg 1 0 RG 0 1 0 rg", "Content stream: too few operands for the operator RG"},
        {"1 0 0 rg q Q Q 0 1 0 rg", "Content stream: Q without a saved state"},
        {"1 0 0 rg 1.0 j 0 1 0 rg", "'1.0' is not a valid integer value"},
        {"1 0 0 rg 1.0 Tr 0 1 0 rg", "'1.0' is not a valid integer value"},
        {"1 0 0 rg abc w 0 1 0 rg", "'abc' is not a valid floating point value"},
        {"1 0 0 rg 0 nan 0 rg", "'nan' is not a valid floating point value"},
        {"1 0 0 rg 1e5 0 0 1 0 0 cm", "'1e5' is not a valid floating point value"},
        {"1 0 0 rg Do", "Content stream: too few operands for the operator Do"},
    };
    for (const Case& c : cases) {
        const auto run = RunContent(*doc, c.Content);
        EXPECT_EQ(run.Error, c.Error) << c.Content;
        EXPECT_EQ(run.Parser->FillColor(), 0xFFFF0000u) << c.Content;
    }
}

}  // namespace
}  // namespace tolvane
