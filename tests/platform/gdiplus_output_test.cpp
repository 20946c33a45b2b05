// What the drawing surface hands to device contexts: pixels of a bitmap
// device context, calls in device units of a probe, records of a metafile
// device context, and a recording played back against direct painting.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpMemoryDC.h"
#include "platform/gdi/zpMetafileDC.h"
#include "tests/platform/gdiplus_probe.h"

namespace tolvane {
namespace {

using namespace gptest;

// Bitmap contexts draw and rasterise directly, metafile contexts draw without rasterising, and
// memory contexts do neither. The kind is streamed to tell the cases apart on failure.
TEST(GdiplusDrawing, EachTargetSaysWhatItDoesWithDrawing) {
    QImage image = WhiteImage(8, 8);
    TzpBitmapDC bitmap(image);
    TzpMetafileDC metafile({8, 8});
    TzpMemoryDC memory({8, 8});
    const struct {
        TzpDeviceContext& DC;
        bool Draws, RastersDirectly;
    } cases[] = {{bitmap, true, true}, {metafile, true, false}, {memory, false, false}};
    for (const auto& c : cases) {
        const TGPGraphics graphics(c.DC);
        EXPECT_EQ(graphics.Draws(), c.Draws) << static_cast<int>(c.DC.Kind());
        EXPECT_EQ(graphics.RastersDirectly(), c.RastersDirectly) << static_cast<int>(c.DC.Kind());
    }
}

TEST(GdiplusDrawing, FillRulesOnPixels) {
    // The inner square (30..50) lies inside the outer one (10..70). Even-odd leaves it as a hole,
    // while winding fills it. The points 15,15 and 75,40 lie inside and outside the outer square
    // in both modes.
    for (const TGPFillMode mode : {FillModeAlternate, FillModeWinding}) {
        TBitmapSurface s;
        TGPGraphicsPath path(mode);
        path.AddRectangle(10, 10, 60, 60);
        path.AddRectangle(30, 30, 20, 20);
        TGPSolidBrush black(MakeColor(0, 0, 0));
        EXPECT_EQ(s.G.FillPath(&black, &path), Ok);
        EXPECT_TRUE(Dark(s.At(15, 15))) << mode;
        EXPECT_EQ(Dark(s.At(40, 40)), mode == FillModeWinding) << mode;  // the hole of even-odd
        EXPECT_FALSE(Dark(s.At(75, 40))) << mode;
    }
}

TEST(GdiplusDrawing, DashesAreMeasuredInPenWidths) {
    TBitmapSurface s;
    TGPPen pen(MakeColor(0, 0, 0), 2);
    // Dash lengths are in pen widths. With width 2, the pattern {3, 1} gives 6 px dashes and 2 px
    // gaps, so the 32 pixels from x = 4 repeat "######.." four times.
    const float pattern[2] = {3, 1};
    ASSERT_EQ(pen.SetDashPattern(pattern, 2), Ok);
    TGPGraphicsPath path;
    path.AddLine(4, 20, 100, 20);  // covers rows 19 and 20
    s.G.DrawPath(&pen, &path);
    std::string row;
    // '#' means both rows of the stroke are dark and '.' means pure white. '?' marks a pixel that
    // is neither, such as a partly covered one.
    for (int x = 4; x < 36; ++x) row += Dark(s.At(x, 19)) && Dark(s.At(x, 20)) ? '#' : (s.At(x, 20) == qRgb(255, 255, 255) ? '.' : '?');
    EXPECT_EQ(row, "######..######..######..######..");
}

TEST(GdiplusDrawing, DashOffsetShiftsThePattern) {
    TBitmapSurface s;
    TGPPen pen(MakeColor(0, 0, 0), 2);
    const float pattern[2] = {3, 1};
    pen.SetDashPattern(pattern, 2);
    // An offset of 2 px into an 8 px cycle leaves 4 px of the first dash, then 2 px of gap, and so
    // on, which gives "####..######..##".
    pen.SetDashOffset(1);  // one pen width (2 pixels) into the pattern
    TGPGraphicsPath path;
    path.AddLine(4, 20, 100, 20);
    s.G.DrawPath(&pen, &path);
    std::string row;
    for (int x = 4; x < 20; ++x) row += Dark(s.At(x, 20)) ? '#' : '.';
    EXPECT_EQ(row, "####..######..##");
}

TEST(GdiplusDrawing, TransformsReachThePixels) {
    // A 10 × 10 square at the origin moved by translate (30, 20) and scale 2,
    // in both orders.
    struct TCase {
        TGPMatrixOrder Order;
        int X0, Y0, X1, Y1;  // the filled box
    };
    // Prepend scales the square first, giving 0..20, and then moves it by (30, 20). Append moves
    // it first, giving 30..40 and 20..30, and then doubles it to 60..80 and 40..60.
    const TCase cases[] = {{MatrixOrderPrepend, 30, 20, 50, 40}, {MatrixOrderAppend, 60, 40, 80, 60}};
    for (const TCase& c : cases) {
        TBitmapSurface s;
        s.G.TranslateTransform(30, 20, c.Order);
        s.G.ScaleTransform(2, 2, c.Order);
        TGPSolidBrush black(MakeColor(0, 0, 0));
        s.G.FillRectangle(&black, 0, 0, 10, 10);
        // Each box is checked just inside both of its corners and one pixel outside them.
        EXPECT_TRUE(Dark(s.At(c.X0, c.Y0))) << c.Order;
        EXPECT_TRUE(Dark(s.At(c.X1 - 1, c.Y1 - 1))) << c.Order;
        EXPECT_FALSE(Dark(s.At(c.X1, c.Y1))) << c.Order;
        EXPECT_FALSE(Dark(s.At(c.X0 - 1, c.Y0 - 1))) << c.Order;
    }
}

TEST(GdiplusDrawing, ClipLimitsDrawingUntilRestore) {
    TBitmapSurface s;
    TGPSolidBrush black(MakeColor(0, 0, 0));
    // The state is saved before the clip is set, so Restore removes the clip. The second fill, at
    // y 60..80, therefore reaches x = 80 again.
    const TGPGraphicsState st = s.G.Save();
    s.G.SetClip(TGPRectF{0, 0, 50, 100}, CombineModeIntersect);
    s.G.FillRectangle(&black, 0, 0, 120, 50);
    s.G.Restore(st);
    s.G.FillRectangle(&black, 0, 60, 120, 20);
    EXPECT_TRUE(Dark(s.At(10, 10)));
    EXPECT_FALSE(Dark(s.At(80, 10)));  // clipped away
    EXPECT_TRUE(Dark(s.At(80, 70)));   // the clip was restored
}

TEST(GdiplusDrawing, TranslucentFillBlendsWithThePixels) {
    TBitmapSurface s;
    TGPSolidBrush red(MakeColor(255, 255, 0, 0));
    s.G.FillRectangle(&red, 0, 0, 60, 100);
    // An alpha of 128 is about 0.502. Over red this gives 255 × 0.498 ≈ 127 red and 128 blue. Over
    // white, red and green fall to about 127 while blue stays 255.
    TGPSolidBrush half(MakeColor(128, 0, 0, 255));
    s.G.FillRectangle(&half, 20, 20, 80, 20);
    const QRgb overRed = s.At(30, 30), overWhite = s.At(80, 30);
    EXPECT_NEAR(qRed(overRed), 127, 3);
    EXPECT_NEAR(qBlue(overRed), 128, 3);
    EXPECT_NEAR(qRed(overWhite), 127, 3);
    EXPECT_NEAR(qGreen(overWhite), 127, 3);
    EXPECT_EQ(qBlue(overWhite), 255);
    // A fully transparent fill must leave even the untouched white corner unchanged.
    TGPSolidBrush none(MakeColor(0, 0, 0, 0));
    s.G.FillRectangle(&none, 0, 0, 120, 100);
    EXPECT_EQ(s.At(110, 90), qRgb(255, 255, 255));
}

TEST(GdiplusDrawing, ImageThroughColourMatrixWithAlpha) {
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(qRgb(0, 0, 255));
    source.setPixel(0, 0, qRgb(0, 255, 0));  // top-left marker
    const auto bytes = BmpOf(source);
    TGPImage image(bytes);
    ASSERT_EQ(image.GetLastStatus(), Ok);
    EXPECT_EQ(image.GetWidth(), 4u);
    EXPECT_EQ(image.GetHeight(), 4u);

    TBitmapSurface s;
    TGPSolidBrush red(MakeColor(255, 0, 0));
    s.G.FillRectangle(&red, 0, 0, 120, 100);
    TGPColorMatrix matrix;
    // Setting m[3][3] to 0.5 halves the source alpha, so every image pixel is blended half over
    // the red background.
    matrix.m[3][3] = 0.5f;
    TGPImageAttributes attributes;
    ASSERT_EQ(attributes.SetColorMatrix(matrix), Ok);
    // The unit square scaled to 40 × 40 at (20, 20).
    s.G.TranslateTransform(20, 20);
    s.G.ScaleTransform(40, 40);
    EXPECT_EQ(s.G.DrawImage(&image, {0, 0, 1, 1}, 0, 0, 4, 4, UnitPixel, &attributes), Ok);
    const QRgb mid = s.At(45, 45);
    EXPECT_NEAR(qRed(mid), 127, 4);
    EXPECT_NEAR(qBlue(mid), 128, 4);
    EXPECT_NEAR(qGreen(s.At(22, 22)), 128, 4);  // the marker, half over red
    EXPECT_EQ(s.At(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(s.At(61, 45), qRgb(255, 0, 0));

    // A mirrored transform mirrors the picture: the marker goes to the bottom left.
    TBitmapSurface m;
    // With a scale of -40, source row 0 lands at y 50..60 and row 3 at 20..30. With null
    // attributes there is no blending, so exact colours are expected.
    m.G.TranslateTransform(20, 60);
    m.G.ScaleTransform(40, -40);
    m.G.DrawImage(&image, {0, 0, 1, 1}, 0, 0, 4, 4, UnitPixel, nullptr);
    EXPECT_EQ(m.At(22, 58), qRgb(0, 255, 0));
    EXPECT_EQ(m.At(22, 22), qRgb(0, 0, 255));
}

TEST(GdiplusDrawing, RotatedImageStaysInsideItsParallelogram) {
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(qRgb(0, 0, 0));
    TGPImage image(BmpOf(source));
    TBitmapSurface s;
    // The corners go to (60, 20), (88.3, 48.3), (31.7, 48.3) and (60, 76.6). The bounding box
    // spans x 31.7..88.3, and 30,25 and 90,25 lie outside the rotated square.
    s.G.TranslateTransform(60, 20);
    s.G.RotateTransform(45);
    s.G.ScaleTransform(40, 40);
    s.G.DrawImage(&image, {0, 0, 1, 1}, 0, 0, 8, 8);
    // The square's diagonal runs straight down from (60, 20) to (60, ~76.6).
    EXPECT_TRUE(Dark(s.At(60, 48)));
    EXPECT_FALSE(Dark(s.At(30, 25)));  // a corner of the bounding box stays white
    EXPECT_FALSE(Dark(s.At(90, 25)));
}

TEST(GdiplusDrawing, TextIsDrawnNearItsBox) {
    TBitmapSurface s;
    TGPFontFamily family("Arial");
    TGPFont font(&family, 20, FontStyleRegular, UnitPixel);
    TGPSolidBrush black(MakeColor(0, 0, 0));
    EXPECT_EQ(s.G.DrawString(u"HHHH", -1, &font, TGPPointF{10, 10}, &TGPStringFormat::GenericTypographic(), &black),
              Ok);
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            if (Dark(s.At(x, y))) (x >= 9 && x < 70 && y >= 10 && y < 35 ? inside : outside)++;
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST(GdiplusDrawing, RotatedAndSymbolText) {
    TBitmapSurface s;
    TGPFont font(u"Arial", 16, FontStyleRegular, UnitPixel);
    TGPSolidBrush black(MakeColor(0, 0, 0));
    // Turned a quarter counter-clockwise: the line runs up from (50, 90) and
    // its cell lies to the right of it.
    s.G.TranslateTransform(50, 90);
    // After rotating by -90 about (50, 90), the text's x axis points up and its y axis points
    // right. That gives the window x 49..69, y 30..91.
    s.G.RotateTransform(-90);
    s.G.DrawString(u"HHHH", -1, &font, TGPPointF{0, 0}, &TGPStringFormat::GenericTypographic(), &black);
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            if (Dark(s.At(x, y))) (x >= 49 && x < 70 && y >= 30 && y <= 91 ? inside : outside)++;
    EXPECT_GT(inside, 80);
    EXPECT_EQ(outside, 0);

    // A symbol face draws its stand-in shape for the byte code.
    TBitmapSurface w;
    // Only checks that this face produces some ink for the character; which shape it draws is not
    // checked.
    TGPFont symbols(u"Wingdings 2", 24, FontStyleRegular, UnitPixel);
    w.G.DrawString(u"P", -1, &symbols, TGPPointF{10, 10}, &TGPStringFormat::GenericTypographic(), &black);
    int marks = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) marks += Dark(w.At(x, y)) ? 1 : 0;
    EXPECT_GT(marks, 20);
}

// ---- surface on a probe: calls in device units ----

TEST(GdiplusCalls, FillsArePolygonsWithANullPenInSixteenths) {
    TProbeDC dc;
    TGPGraphics g(dc);
    // At 96 dpi a point is 4/3 px, so the rectangle from 7.5 pt to 10.5 pt spans 10 px to 14 px.
    // With half pixel offset, the asserted device values carry no half-pixel shift.
    g.SetPageUnit(UnitPoint);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    TGPSolidBrush brush(MakeColor(255, 10, 20, 30));
    TGPGraphicsPath one;
    one.AddRectangle(7.5f, 0, 3, 3);  // 10 px .. 14 px
    g.FillPath(&brush, &one);
    const auto* poly = dc.Find("Polygon");
    ASSERT_NE(poly, nullptr);
    EXPECT_TRUE(poly->State.Pen.IsNull());
    EXPECT_EQ(poly->State.Brush.Style, BS_SOLID);
    EXPECT_EQ(poly->State.Brush.Color, RGBColor(10, 20, 30));
    EXPECT_DOUBLE_EQ(poly->Scale, 1.0 / 16);  // logical units are sixteenths of a pixel
    ASSERT_EQ(poly->Points.size(), 4u);
    EXPECT_DOUBLE_EQ(poly->Points[0].first, 10);
    EXPECT_DOUBLE_EQ(poly->Points[1].first, 14);

    // Two rectangles in one winding path go out as a single PolyPolygon with counts {4, 4}, and
    // the context's fill mode is set to WINDING.
    TGPGraphicsPath two(FillModeWinding);
    two.AddRectangle(0, 0, 30, 30);
    two.AddRectangle(3, 3, 3, 3);
    g.FillPath(&brush, &two);
    const auto* pp = dc.Find("PolyPolygon");
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->Counts, (std::vector<std::uint32_t>{4, 4}));
    EXPECT_EQ(pp->State.PolyFillMode, static_cast<std::uint32_t>(WINDING));
}

TEST(GdiplusCalls, StrokesCarryJoinCapAndDeviceWidth) {
    TProbeDC dc;
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPoint);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    g.ScaleTransform(2, 2);
    // 1.5 pt is 2 px at 96 dpi, and the doubled world scale makes the device width 4 px.
    TGPPen pen(MakeColor(0, 0, 255), 1.5f);  // 1.5 pt × 2 = 4 px
    pen.SetLineJoin(LineJoinRound);
    pen.SetLineCap(LineCapRound, LineCapRound, DashCapRound);
    pen.SetMiterLimit(4);
    TGPGraphicsPath open;
    // The two lines share (30, 0), so together they form one open figure of three points.
    open.AddLine(0, 0, 30, 0);
    open.AddLine(30, 0, 30, 30);
    g.DrawPath(&pen, &open);
    const auto* line = dc.Find("Polyline");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Points.size(), 3u);
    EXPECT_NEAR(line->State.Pen.Width * line->Scale, 4, 1e-9);
    EXPECT_EQ(line->State.Pen.Style & PS_JOIN_MASK, static_cast<std::uint32_t>(PS_JOIN_ROUND));
    EXPECT_EQ(line->State.Pen.Style & PS_ENDCAP_MASK, static_cast<std::uint32_t>(PS_ENDCAP_ROUND));
    EXPECT_EQ(line->State.Pen.Style & PS_GEOMETRIC, static_cast<std::uint32_t>(PS_GEOMETRIC));
    EXPECT_EQ(line->State.Pen.Color, RGBColor(0, 0, 255));
    EXPECT_FLOAT_EQ(line->State.MiterLimit, 4);

    TGPGraphicsPath closed;
    closed.AddRectangle(0, 0, 10, 10);
    // A closed figure is stroked as a Polygon with the null brush, so only its outline is drawn.
    g.DrawPath(&pen, &closed);
    const auto* outline = dc.Find("Polygon");
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->State.Brush.IsNull());

    // k is the usual control-point distance for a quarter circle of radius 10. The curve must
    // reach the context as a four-point PolyBezier rather than as flattened lines.
    const float k = 10 * 0.5522847f;
    TGPGraphicsPath curve;
    curve.AddBezier(0, 10, 0, 10 - k, 10 - k, 0, 10, 0);
    g.DrawPath(&pen, &curve);
    const auto* bezier = dc.Find("PolyBezier");
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->Points.size(), 4u);
}

TEST(GdiplusCalls, TextGoesOutAtItsTopLeftWithAdvances) {
    TProbeDC dc;
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPoint);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    TGPFontFamily family("Arial");
    TGPFont font(&family, 12, FontStyleBold, UnitPoint);
    TGPSolidBrush brush(MakeColor(255, 200, 0, 0));
    const TGPStringFormat& typographic = TGPStringFormat::GenericTypographic();
    g.DrawString(u"AV", -1, &font, TGPPointF{30, 15}, &typographic, &brush);
    const auto* text = dc.Find("Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, u"AV");
    // The point (30, 15) in points maps to (40, 20) px at 96 dpi.
    EXPECT_DOUBLE_EQ(text->Points[0].first, 40);  // 30 pt
    EXPECT_DOUBLE_EQ(text->Points[0].second, 20);
    // The height is negative, so the 16 px is the em size. Height × Scale gives -16, which means
    // -256 in sixteenths.
    EXPECT_EQ(text->State.Font.Height * text->Scale, -16);  // a 12 pt em is 16 px
    EXPECT_EQ(text->State.Font.Weight, 700);
    EXPECT_EQ(text->State.Font.Escapement, 0);
    EXPECT_EQ(text->State.Font.FaceName, u"Arial");
    EXPECT_EQ(text->State.TextColor, RGBColor(200, 0, 0));
    EXPECT_EQ(text->State.BkMode, static_cast<std::uint32_t>(TRANSPARENT));
    EXPECT_EQ(text->State.BkColor, RGBColor(255, 255, 255));
    EXPECT_EQ(text->State.TextAlign, static_cast<std::uint32_t>(TA_LEFT | TA_TOP));
    ASSERT_EQ(text->Dx.size(), 2u);
    // The advances are the face's own at 16 px, in sixteenths.
    TzpLogFont lf;
    // A large reference height of -4096 gives precise advances. Each one is rescaled to 16 px and
    // then into sixteenths: advance / 4096 × 16 × 16.
    lf.Height = -4096;
    lf.Weight = 700;
    lf.FaceName = u"Arial";
    const std::vector<double> advances = TzpFontService::Default().Advances(lf, u"AV");
    EXPECT_NEAR(text->Dx[0], advances[0] / 4096 * 16 * 16, 1.0);

    // Turned a quarter counter-clockwise on the page: escapement 90°.
    g.RotateTransform(-90);
    g.DrawString(u"x", -1, &font, TGPPointF{0, 0}, &typographic, &brush);
    EXPECT_EQ(dc.Calls.back().State.Font.Escapement, 900);
}

TEST(GdiplusCalls, TextAlignmentInALayoutRectangle) {
    TProbeDC dc;
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPixel);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    TGPFont font(u"Arial", 10, FontStyleRegular, UnitPixel);
    TGPSolidBrush brush(MakeColor(0, 0, 0));
    TGPRectF bounds;
    g.MeasureString(u"Hello", -1, &font, TGPRectF{}, &TGPStringFormat::GenericTypographic(), &bounds);
    ASSERT_GT(bounds.Width, 10);
    struct TCase {
        TGPStringAlignment Align;
        double X;
    };
    // The rectangle spans x 100..300. Near starts at 100, centre at 100 + (200 − width) / 2, and
    // far at 300 − width.
    const TCase cases[] = {{StringAlignmentNear, 100}, {StringAlignmentCenter, 100 + (200 - bounds.Width) / 2},
                           {StringAlignmentFar, 300 - bounds.Width}};
    for (const TCase& c : cases) {
        TGPStringFormat format(StringFormatFlagsNoClip);
        format.SetAlignment(c.Align);
        dc.Calls.clear();
        g.DrawString(u"Hello", -1, &font, TGPRectF{100, 50, 200, 40}, &format, &brush);
        // A format other than the typographic one pads the line ends by 1/6 em.
        const double pad = c.Align == StringAlignmentNear ? 10.0 / 6 : c.Align == StringAlignmentFar ? -10.0 / 6 : 0;
        ASSERT_EQ(dc.Calls.size(), 1u);
        EXPECT_NEAR(dc.Calls[0].Points[0].first, c.X + pad, 0.1) << c.Align;
        EXPECT_NEAR(dc.Calls[0].Points[0].second, 50, 0.1);
        EXPECT_EQ(dc.Calls[0].Options, 0u);
    }
    // Clipped to the rectangle unless the format says otherwise.
    dc.Calls.clear();
    // A null format clips, so the rectangle goes out in sixteenths: 100 × 16 = 1600, 50 × 16 =
    // 800, 300 × 16 = 4800 and 90 × 16 = 1440.
    g.DrawString(u"Hello", -1, &font, TGPRectF{100, 50, 200, 40}, nullptr, &brush);
    EXPECT_EQ(dc.Calls.at(0).Options, static_cast<std::uint32_t>(ETO_CLIPPED));
    EXPECT_EQ(dc.Calls.at(0).Rect, (TzpRect{1600, 800, 4800, 1440}));
}

TEST(GdiplusCalls, FollowsTheMappingTheContextHad) {
    TProbeDC dc;
    // With the origin at (100, 50) and a 1-to-2 extent ratio, device = origin + 2 × logical. So x
    // = 10 maps to 120, y = 10 to 70, and x = 15 to 130.
    dc.SetViewportOrg({100, 50});
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt({1, 1});
    dc.SetViewportExt({2, 2});
    {
        TGPGraphics g(dc);
        g.SetPageUnit(UnitPixel);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        TGPSolidBrush brush(MakeColor(0, 0, 0));
        g.FillRectangle(&brush, 10, 10, 5, 5);
        const auto* poly = dc.Find("Polygon");
        ASSERT_NE(poly, nullptr);
        EXPECT_DOUBLE_EQ(poly->Points[0].first, 120);
        EXPECT_DOUBLE_EQ(poly->Points[0].second, 70);
        EXPECT_DOUBLE_EQ(poly->Points[2].first, 130);
        EXPECT_NEAR(poly->Scale, 1.0 / 16, 1e-12);
    }
    // The context's state comes back when the surface goes.
    EXPECT_EQ(dc.State().World, TzpXForm{});
    EXPECT_EQ(dc.State().MapMode, static_cast<std::uint32_t>(MM_ANISOTROPIC));
}

TEST(GdiplusCalls, ImagesKeepDetailUpToFourPixelsPerDevicePixel) {
    TProbeDC dc;
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPixel);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    struct TCase {
        int Source;
        int Expected;
    };
    // The destination is 10 × 10 device pixels, so the limit is 40. A 30 px source stays at 30,
    // while a 400 px source is reduced to 40.
    for (const TCase c : {TCase{30, 30}, TCase{400, 40}}) {
        QImage pixels(c.Source, c.Source, QImage::Format_RGB32);
        pixels.fill(qRgb(9, 9, 9));
        TGPImage image(BmpOf(pixels));
        dc.Calls.clear();
        g.DrawImage(&image, {5, 5, 10, 10}, 0, 0, c.Source, c.Source);
        const auto* call = dc.Find("StretchDIBits");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->Dib.Width, c.Expected);
        EXPECT_EQ(call->Dib.Height, c.Expected);
        EXPECT_EQ(call->Dib.BitCount, 24);
        // The points are the destination's corners, (5, 5) and (15, 15), in device pixels, because
        // the image goes out with a logical scale of 1.
        EXPECT_EQ(call->Points[0], (std::pair<double, double>{5, 5}));
        EXPECT_EQ(call->Points[1], (std::pair<double, double>{15, 15}));
        EXPECT_DOUBLE_EQ(call->Scale, 1);  // device pixels as logical units
    }
}

TEST(GdiplusCalls, NothingIsDrawnOnAMemoryContextOrThroughAnEmptyClip) {
    TzpMemoryDC memory({100, 100});
    TGPGraphics onMemory(memory);
    TGPSolidBrush brush(MakeColor(0, 0, 0));
    // A memory context draws nothing, yet the call still reports Ok.
    EXPECT_EQ(onMemory.FillRectangle(&brush, 0, 0, 10, 10), Ok);

    TProbeDC dc;
    TGPGraphics g(dc);
    // A zero-size clip leaves nothing to draw, so the fill must not reach the probe at all.
    g.SetClip(TGPRectF{10, 10, 0, 0});
    EXPECT_TRUE(g.IsClipEmpty());
    g.FillRectangle(&brush, 0, 0, 50, 50);
    EXPECT_TRUE(dc.Calls.empty());
}

TEST(GdiplusCalls, BadArgumentsSetTheStatusAndDrawNothing) {
    TProbeDC dc;
    TGPGraphics g(dc);
    // The bytes open like a bitmap file but stop after five bytes, so the image fails to load and
    // reports a width of 0.
    const std::vector<std::uint8_t> junk = {'B', 'M', 1, 2, 3};
    TGPImage broken(junk);
    EXPECT_NE(broken.GetLastStatus(), Ok);
    EXPECT_EQ(broken.GetWidth(), 0u);
    EXPECT_EQ(g.DrawImage(&broken, {0, 0, 10, 10}, 0, 0, 1, 1), InvalidParameter);
    EXPECT_EQ(g.FillPath(nullptr, nullptr), InvalidParameter);
    EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
    TGPSolidBrush brush(MakeColor(0, 0, 0));
    EXPECT_EQ(g.FillRectangle(&brush, 0, 0, 5, 5), Ok);
    // The last status is kept after a later success. It is not reset to Ok.
    EXPECT_EQ(g.GetLastStatus(), InvalidParameter);  // kept after the success

    // Hostile geometry: nothing crashes, nothing unbounded.
    TGPPen pen(MakeColor(0, 0, 0), 1);
    // These are tiny dashes over a 1.4 million pixel line, a NaN coordinate, a 1e30 scale and a
    // clip set under that scale. Returning from each call is enough for the test to pass.
    const float tiny[2] = {1e-6f, 1e-6f};
    pen.SetDashPattern(tiny, 2);
    TGPGraphicsPath path;
    path.AddLine(0, 0, 1e6f, 1e6f);
    path.AddLine(NAN, 0, 5, 5);
    EXPECT_EQ(g.DrawPath(&pen, &path), Ok);
    g.ScaleTransform(1e30f, 1e30f);
    EXPECT_EQ(g.FillRectangle(&brush, 0, 0, 5, 5), Ok);
    g.SetClip(TGPRectF{0, 0, 5, 5});
}

// ---- surface on a metafile device context: records ----

TEST(GdiplusRecords, FillClipImageAndRestoreRecords) {
    TzpMetafileDC dc({200, 200});
    {
        TGPGraphics g(dc);
        g.SetPageUnit(UnitPixel);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        const TGPGraphicsState st = g.Save();
        g.SetClip(TGPRectF{10, 10, 50, 40}, CombineModeIntersect);
        TGPSolidBrush brush(MakeColor(0, 128, 0));
        g.FillRectangle(&brush, 0.5f, 0.25f, 100, 100);
        QImage pixels(2, 2, QImage::Format_RGB32);
        pixels.fill(qRgb(1, 2, 3));
        TGPImage image(BmpOf(pixels));
        g.DrawImage(&image, {20, 30, 40, 50}, 0, 0, 2, 2);
        g.Restore(st);
        g.FillRectangle(&brush, 0, 0, 5, 5);
    }
    const std::vector<TRecord> records = Records(dc.Finish());
    const std::vector<TzpXForm> worlds = WorldAt(records);

    // The fill: a polygon in sixteenths of a pixel, drawn with the null pen,
    // after the clip of the rectangle.
    const std::size_t polygon = std::min(IndexOf(records, EMR_POLYGON16), IndexOf(records, EMR_POLYGON));
    ASSERT_LT(polygon, records.size());
    const auto region = ClipBefore(records, polygon);
    ASSERT_TRUE(region);
    // The clip {10, 10, 50, 40}, given as x, y, width and height, becomes the device box 10..60 ×
    // 10..50.
    EXPECT_EQ(*region, (TzpRegion{{10, 10, 60, 50}}));
    EXPECT_FLOAT_EQ(worlds[polygon].eM11, 1.0f / 16);
    EXPECT_FLOAT_EQ(worlds[polygon].eM22, 1.0f / 16);
    bool nullPen = false;
    // Looks for the stock null pen among the objects selected before the fill.
    for (std::size_t i = 0; i < polygon; ++i) {
        if (records[i].Type != EMR_SELECTOBJECT) continue;
        TzpLEReader f = records[i].Fields();
        const std::uint32_t handle = f.U32();
        if (handle == NULL_PEN) nullPen = true;
    }
    EXPECT_TRUE(nullPen);
    {
        // The fields are the bounds, the point count, then the points in 16-bit or 32-bit form.
        // 0.5 px × 16 = 8 and 0.25 px × 16 = 4.
        TzpLEReader f = records[polygon].Fields();
        ReadRectL(f);  // bounds
        const std::uint32_t count = f.U32();
        ASSERT_EQ(count, 4u);
        const bool small = records[polygon].Type == EMR_POLYGON16;
        const std::int32_t x = small ? f.I16() : f.I32();
        const std::int32_t y = small ? f.I16() : f.I32();
        EXPECT_EQ(x, 8);  // 0.5 px
        EXPECT_EQ(y, 4);  // 0.25 px
    }

    // The image: a 24-bit stretch into device pixels under the identity
    // mapping, the fine mapping back for the next fill.
    const std::size_t stretch = IndexOf(records, EMR_STRETCHDIBITS);
    ASSERT_LT(stretch, records.size());
    EXPECT_EQ(worlds[stretch], TzpXForm{});
    {
        TzpLEReader f = records[stretch].Fields();
        ReadRectL(f);
        const std::int32_t xDest = f.I32(), yDest = f.I32();
        // After the destination origin come the source x, y, width and height. Then come the
        // offsets and sizes of the header and bits, the usage and the raster operation, and only
        // then the destination size.
        f.Skip(4 * 4);  // source rectangle
        const std::uint32_t offBmi = f.U32();
        f.Skip(4 * 5);  // sizes, usage, raster operation
        const std::int32_t cxDest = f.I32(), cyDest = f.I32();
        EXPECT_EQ((std::vector<std::int32_t>{xDest, yDest, cxDest, cyDest}), (std::vector<std::int32_t>{20, 30, 40, 50}));
        // offBmi counts from the start of the record. The bit count sits 14 bytes into the bitmap
        // info header, after its size, width, height and plane count.
        TzpLEReader bmi(records[stretch].Bytes, offBmi + 14);
        EXPECT_EQ(bmi.U16(), 24);  // bits per pixel
    }
    // The clip is still in force while the image is drawn, because Restore comes after it.
    EXPECT_EQ(ClipBefore(records, stretch), (TzpRegion{{10, 10, 60, 50}}));
    const std::size_t last = std::min(IndexOf(records, EMR_POLYGON16, stretch), IndexOf(records, EMR_POLYGON, stretch));
    ASSERT_LT(last, records.size());
    EXPECT_FALSE(ClipBefore(records, last));  // restored: the clip is gone
    EXPECT_FLOAT_EQ(worlds[last].eM11, 1.0f / 16);
    EXPECT_EQ(records.back().Type, static_cast<std::uint32_t>(EMR_EOF));
}

TEST(GdiplusRecords, RotatedImageNarrowsTheClipAroundItsRecord) {
    TzpMetafileDC dc({200, 200});
    {
        TGPGraphics g(dc);
        g.SetPageUnit(UnitPixel);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        QImage pixels(4, 4, QImage::Format_RGB32);
        pixels.fill(qRgb(0, 0, 0));
        TGPImage image(BmpOf(pixels));
        // The unit square's corners go to (100, 20), (152, 50), (70, 72) and (122, 102). The
        // leftmost corner, at x = 70, sets the left bound.
        g.TranslateTransform(100, 20);
        g.RotateTransform(30);
        g.ScaleTransform(60, 60);
        g.DrawImage(&image, {0, 0, 1, 1}, 0, 0, 4, 4);
        g.ResetTransform();
        TGPSolidBrush brush(MakeColor(0, 0, 0));
        g.FillRectangle(&brush, 0, 0, 5, 5);
    }
    const std::vector<TRecord> records = Records(dc.Finish());
    const std::size_t stretch = IndexOf(records, EMR_STRETCHDIBITS);
    ASSERT_LT(stretch, records.size());
    const auto region = ClipBefore(records, stretch);
    ASSERT_TRUE(region);
    // The clip follows the rotated edges as many small rectangles.
    EXPECT_GT(region->size(), 10u);  // a staircase, not a box
    // The parallelogram's top corner is (100, 20); its bounds reach 30 px left of it.
    const TzpRect box = RegionBounds(*region);
    EXPECT_NEAR(box.top, 20, 1);
    EXPECT_NEAR(box.left, 70, 1);
    const std::size_t after = std::min(IndexOf(records, EMR_POLYGON16, stretch), IndexOf(records, EMR_POLYGON, stretch));
    ASSERT_LT(after, records.size());
    EXPECT_FALSE(ClipBefore(records, after));  // put back: no clip
}

TEST(GdiplusRecords, RecordingKeepsSubPixelGeometry) {
    // A page with corners off the pixel grid, recorded and played back into
    // pixels, against the same geometry painted directly.
    const float cx = 60.3f, cy = 50.7f;
    const auto starPoint = [&](int i) {
        // Each step turns 144°, so the five segments visit every second vertex of a pentagon.
        // Point 5 coincides with point 0, which closes the star.
        const double a = i * 4 * std::numbers::pi / 5;
        return QPointF(cx + 40 * std::sin(a), cy - 40 * std::cos(a));
    };
    TzpMetafileDC recorder({220, 200});
    {
        TGPGraphics g(recorder);
        g.SetPageUnit(UnitPoint);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        TGPSolidBrush blue(MakeColor(0, 0, 200));
        TGPGraphicsPath star(FillModeAlternate);
        for (int i = 0; i < 5; ++i) {
            const QPointF a = starPoint(i), b = starPoint(i + 1);
            star.AddLine(static_cast<float>(a.x()), static_cast<float>(a.y()), static_cast<float>(b.x()),
                         static_cast<float>(b.y()));
        }
        star.CloseFigure();
        g.FillPath(&blue, &star);
        TGPPen pen(MakeColor(200, 0, 0), 2.5f);
        pen.SetLineJoin(LineJoinRound);
        TGPGraphicsPath wave;
        wave.AddBezier(10.2f, 120.4f, 50, 80, 90, 160, 140.6f, 110.1f);
        g.DrawPath(&pen, &wave);
        const TGPGraphicsState st = g.Save();
        g.SetClip(TGPRectF{100.5f, 10.5f, 45, 45});  // whole pixels: 134..194, 14..74
        TGPSolidBrush green(MakeColor(0, 150, 0));
        g.FillRectangle(&green, 90, 0, 80, 80);
        g.Restore(st);
    }
    const TzpEnhMetafile emf = recorder.Finish();
    QImage played = WhiteImage(220, 200);
    {
        TzpBitmapDC dc(played);
        ASSERT_TRUE(PlayEnhMetafile(dc, emf, {0, 0, 220, 200}));
    }
    QImage reference = WhiteImage(220, 200);
    {
        QPainter p(&reference);
        p.setRenderHint(QPainter::Antialiasing);
        // The painter is scaled by 96/72 so the same point coordinates land on the same pixels as
        // in the recording. The flat cap and round join are meant to match the recorded pen.
        p.scale(96.0 / 72, 96.0 / 72);
        QPainterPath star;
        star.setFillRule(Qt::OddEvenFill);
        star.moveTo(starPoint(0));
        for (int i = 1; i < 5; ++i) star.lineTo(starPoint(i));
        star.closeSubpath();
        p.fillPath(star, QColor(0, 0, 200));
        QPainterPath wave;
        wave.moveTo(10.2, 120.4);
        wave.cubicTo(50, 80, 90, 160, 140.6, 110.1);
        p.strokePath(wave, QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.setClipRect(QRectF(100.5, 10.5, 45, 45));
        p.fillRect(QRectF(90, 0, 80, 80), QColor(0, 150, 0));
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 220; ++x) {
            const QRgb a = reference.pixel(x, y), b = played.pixel(x, y);
            if (a != qRgb(255, 255, 255)) ++inked;
            // A pixel counts as differing when any channel differs by more than 40, which
            // tolerates antialiasing differences at edges.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            if (d > 40) ++differing;
        }
    EXPECT_GT(inked, 5000);
    // Fewer than 0.5% of the inked reference pixels may differ.
    EXPECT_LT(differing, inked / 200) << differing << " of " << inked;
}

}  // namespace
}  // namespace tolvane
