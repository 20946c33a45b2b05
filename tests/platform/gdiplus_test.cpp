// The drawing surface's objects: colours and status keeping, pens, brushes,
// matrices, paths, fonts and string formats; the surface's transform, page
// unit, saved states and clip.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/zpMemoryDC.h"
#include "tests/platform/gdiplus_probe.h"

namespace tolvane {
namespace {

using namespace gptest;

// ---- colours and status ----

TEST(GdiplusColor, PacksAndUnpacks) {
    // Alpha comes first and the colour packs as 0xAARRGGBB. Here 128 becomes 0x80.
    EXPECT_EQ(MakeColor(128, 255, 0, 0), 0x80FF0000u);
    // The three-part form fills in alpha as 0xFF.
    EXPECT_EQ(MakeColor(1, 2, 3), 0xFF010203u);
    // Only the low 8 bits of each part count.
    EXPECT_EQ(MakeColor(0x1FF, 0x100, 0x2AB, 0x3CD), 0xFF00ABCDu);
    const TARGB c = 0x80A1B2C3;
    // GetRed shifts without masking, so the alpha byte stays above the red one: 0x80A1B2C3 >> 16 =
    // 0x80A1. The checks below mask with 0xFF for that reason.
    EXPECT_EQ(GetRed(c), c >> 16);
    EXPECT_EQ(GetRed(c) & 0xFF, 0xA1u);
    EXPECT_EQ(GetGreen(c) & 0xFF, 0xB2u);
    EXPECT_EQ(GetBlue(c) & 0xFF, 0xC3u);
}

TEST(GdiplusStatus, FailureIsKeptAndNotResetByLaterSuccess) {
    TGPPen pen(MakeColor(0, 0, 0));
    const float zero[2] = {3, 0};
    // A zero entry in the pattern makes the whole pattern invalid.
    EXPECT_EQ(pen.SetDashPattern(zero, 2), InvalidParameter);
    EXPECT_TRUE(pen.DashPattern().empty());  // refused pattern not taken
    const float good[2] = {3, 1};
    EXPECT_EQ(pen.SetDashPattern(good, 2), Ok);
    // The Ok from the second call does not overwrite the stored InvalidParameter.
    EXPECT_EQ(pen.GetLastStatus(), InvalidParameter);
    // A clone is a new wrapper with no failure of its own.
    EXPECT_EQ(pen.Clone()->GetLastStatus(), Ok);
}

TEST(GdiplusPen, GetColorOnSolidAndOnHatchPen) {
    TGPPen solid(MakeColor(10, 20, 30, 40), 2.5f);
    TARGB color = 0;
    EXPECT_EQ(solid.GetColor(&color), Ok);
    EXPECT_EQ(color, MakeColor(10, 20, 30, 40));
    EXPECT_EQ(solid.GetLastStatus(), Ok);

    TGPHatchBrush hatch(1, MakeColor(255, 0, 0));
    TGPPen patterned(hatch);
    // A sentinel value proves that the failed call never writes to its output.
    TARGB untouched = 0x12345678;
    EXPECT_EQ(patterned.GetColor(&untouched), WrongState);
    EXPECT_EQ(untouched, 0x12345678u);
    EXPECT_EQ(patterned.GetLastStatus(), WrongState);
}

TEST(GdiplusPen, CloneIsIndependent) {
    TGPPen pen(MakeColor(1, 2, 3), 2);
    pen.SetLineJoin(LineJoinRound);
    auto copy = pen.Clone();
    // The changes are made only after Clone, so the copy must still report the original colour,
    // width and join.
    pen.SetColor(MakeColor(9, 9, 9));
    pen.SetWidth(7);
    TARGB c = 0;
    copy->GetColor(&c);
    EXPECT_EQ(c, MakeColor(1, 2, 3));
    EXPECT_EQ(copy->GetWidth(), 2);
    EXPECT_EQ(copy->GetLineJoin(), LineJoinRound);
}

TEST(GdiplusBrush, CloneIsAnIndependentBrushWithColourCalls) {
    TGPSolidBrush brush(MakeColor(1, 2, 3));
    std::unique_ptr<TGPBrush> clone = brush.Clone();
    // The colour calls work through the base TGPBrush pointer that Clone returns.
    EXPECT_EQ(clone->SetColor(MakeColor(4, 5, 6)), Ok);
    TARGB a = 0, b = 0;
    brush.GetColor(&a);
    clone->GetColor(&b);
    EXPECT_EQ(a, MakeColor(1, 2, 3));
    EXPECT_EQ(b, MakeColor(4, 5, 6));
}

// ---- matrices ----

TEST(GdiplusMatrix, PrependAndAppendOrder) {
    struct TCase {
        TGPMatrixOrder Order;
        float X, Y;  // where (1, 0) lands after translate (10, 0) and then scale (2, 3)
    };
    const TCase cases[] = {
        {MatrixOrderPrepend, 12, 0},  // the scale acts first
        {MatrixOrderAppend, 22, 0},   // the scale acts on the translated point
    };
    // The same translate-then-scale is run in both orders. Prepend: (1,0) is scaled to (2,0), then
    // translated to (12,0). Append: (1,0) is translated to (11,0), then scaled to (22,0).
    for (const TCase& c : cases) {
        TGPMatrix m;
        m.Translate(10, 0, c.Order);
        m.Scale(2, 3, c.Order);
        TGPPointF p{1, 0};
        m.TransformPoints(&p, 1);
        EXPECT_FLOAT_EQ(p.X, c.X) << c.Order;
        EXPECT_FLOAT_EQ(p.Y, c.Y) << c.Order;
    }
}

TEST(GdiplusMatrix, ElementsRotationAndInversion) {
    // The elements go in the order m11, m12, m21, m22, dx, dy, as the mapping of (1,1) below
    // shows.
    TGPMatrix m(1, 2, 3, 4, 5, 6);
    float e[6];
    EXPECT_EQ(m.GetElements(e), Ok);
    EXPECT_EQ(std::vector<float>(e, e + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    TGPPointF p{1, 1};
    m.TransformPoints(&p, 1);  // (1·1 + 1·3 + 5, 1·2 + 1·4 + 6)
    EXPECT_FLOAT_EQ(p.X, 9);
    EXPECT_FLOAT_EQ(p.Y, 12);

    TGPMatrix r;
    r.Rotate(90);  // clockwise on a y-down surface
    TGPPointF q{1, 0};
    r.TransformPoints(&q, 1);
    EXPECT_NEAR(q.X, 0, 1e-6);
    EXPECT_NEAR(q.Y, 1, 1e-6);

    // The determinant is 1·4 − 2·2 = 0, so Invert refuses it.
    TGPMatrix singular(1, 2, 2, 4, 0, 0);
    EXPECT_EQ(singular.Invert(), InvalidParameter);
    // The inverse undoes the translation and then the scale: (10,20) becomes ((10−6)/2, (20−8)/4)
    // = (2,3).
    TGPMatrix inv(2, 0, 0, 4, 6, 8);
    EXPECT_EQ(inv.Invert(), Ok);
    TGPPointF back{10, 20};
    inv.TransformPoints(&back, 1);
    EXPECT_FLOAT_EQ(back.X, 2);
    EXPECT_FLOAT_EQ(back.Y, 3);
    r.Reset();
    EXPECT_TRUE(r.IsIdentity());
}

// ---- paths ----

TEST(GdiplusPath, FiguresLinesAndRectangles) {
    TGPGraphicsPath path;
    path.AddLine(0, 0, 10, 0);
    path.AddLine(10, 0, 10, 10);  // joins the open figure: no repeated point
    path.AddLine(20, 20, 30, 20);  // a gap: connected by a line
    // The points are (0,0), (10,0), (10,10), (20,20), (30,20): the joined line adds one point and
    // the gap adds two.
    EXPECT_EQ(path.GetPointCount(), 5);
    path.CloseFigure();
    path.AddLine(50, 50, 60, 60);  // a new figure after the close
    // The line's figure takes indices 5–6. The rectangle forms its own closed figure at 7–10, so
    // the total is 11.
    path.AddRectangle(1, 2, 3, 4);
    const auto& t = path.Types();
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0], PathPointTypeStart);
    EXPECT_EQ(t[4], PathPointTypeLine | PathPointTypeCloseSubpath);
    EXPECT_EQ(t[5], PathPointTypeStart);
    EXPECT_EQ(t[7], PathPointTypeStart);
    EXPECT_EQ(t[10], PathPointTypeLine | PathPointTypeCloseSubpath);

    path.SetFillMode(FillModeWinding);
    // Reset also puts the fill mode back to alternate.
    path.Reset();
    EXPECT_EQ(path.GetPointCount(), 0);
    EXPECT_EQ(path.GetFillMode(), FillModeAlternate);
}

TEST(GdiplusPath, FlattenStaysWithinFlatness) {
    // A quarter circle of radius 100 as a cubic curve.
    const float k = 100 * 0.5522847f;
    TGPGraphicsPath path;
    path.AddBezier(100, 0, 100, k, k, 100, 0, 100);
    TGPMatrix shift(1, 0, 0, 1, 5, 5);
    // The matrix is applied as the path is flattened, so the circle's centre moves to (5,5), and
    // the 0.25 is the flatness.
    EXPECT_EQ(path.Flatten(&shift, 0.25f), Ok);
    ASSERT_GT(path.GetPointCount(), 8);
    // After flattening, no Bezier point types may remain.
    for (std::uint8_t type : path.Types()) EXPECT_NE(type & PathPointTypeTypeMask, PathPointTypeBezier);
    for (const TGPPointF& p : path.Points())
        EXPECT_NEAR(std::hypot(p.X - 5, p.Y - 5), 100, 0.35);  // curve-to-circle error ≈ 0.03 plus flatness
}

TEST(GdiplusPath, WidenGivesTheStrokeOutline) {
    struct TCase {
        const char* Name;
        TGPLineCap Cap;
        TGPRectF Bounds;
    };
    // A 40-unit line of width 6: flat caps end at its ends, square ones
    // reach half the width beyond them.
    for (const TCase& c : {TCase{"flat", LineCapFlat, {10, 17, 40, 6}}, TCase{"square", LineCapSquare, {7, 17, 46, 6}}}) {
        SCOPED_TRACE(c.Name);
        TGPGraphicsPath path;
        // Half of the width of 6 is 3: y runs 17..23. With flat caps x runs 10..50; with square
        // caps it runs 7..53.
        path.AddLine(10, 20, 50, 20);
        TGPPen pen(MakeColor(0, 0, 0), 6);
        pen.SetLineCap(c.Cap, c.Cap, DashCapFlat);
        ASSERT_EQ(path.Widen(&pen), Ok);
        // Widen switches the path to winding fill.
        EXPECT_EQ(path.GetFillMode(), FillModeWinding);
        TGPRectF bounds;
        path.GetBounds(&bounds);
        EXPECT_NEAR(bounds.X, c.Bounds.X, 0.01);
        EXPECT_NEAR(bounds.Y, c.Bounds.Y, 0.01);
        EXPECT_NEAR(bounds.Width, c.Bounds.Width, 0.01);
        EXPECT_NEAR(bounds.Height, c.Bounds.Height, 0.01);
    }
    // Dashes of 2 and 2 pen widths cut the line into three dashes: three figures.
    TGPGraphicsPath dashed;
    // With a width of 5, the dashes are 10 on and 10 off: 0–10, 20–30 and 40–50. The last 5 units
    // fall in a gap.
    dashed.AddLine(0, 0, 55, 0);
    TGPPen pen(MakeColor(0, 0, 0), 5);
    const float pattern[] = {2, 2};
    pen.SetDashPattern(pattern, 2);
    ASSERT_EQ(dashed.Widen(&pen), Ok);
    int figures = 0;
    // Each start point begins one figure.
    for (std::uint8_t type : dashed.Types()) figures += (type & PathPointTypeTypeMask) == PathPointTypeStart;
    EXPECT_EQ(figures, 3);
}

// ---- surface: transform, saved states, clip ----

TEST(GdiplusGraphics, TransformOperationsAndReadBack) {
    TzpMemoryDC dc({800, 1000});
    TGPGraphics g(dc);
    TGPMatrix page(1, 0, 0, 1, 0, 792);
    g.SetTransform(&page);
    TGPMatrix cm(1, 0, 0, 1, 50, -50);  // a PDF "1 0 0 1 50 50 cm", flipped
    // Prepending applies cm first: its offset (50,−50) plus the page offset (0,792) gives
    // (50,742).
    g.MultiplyTransform(&cm, MatrixOrderPrepend);
    TGPMatrix read;
    g.GetTransform(&read);
    EXPECT_EQ(read.Elements(), (std::array<float, 6>{1, 0, 0, 1, 50, 742}));

    g.ScaleTransform(2, 2, MatrixOrderAppend);  // in page space: doubles the translation too
    g.GetTransform(&read);
    // Appending the scale doubles the translation as well: (100,1484).
    EXPECT_EQ(read.Elements(), (std::array<float, 6>{2, 0, 0, 2, 100, 1484}));
    g.TranslateTransform(1, 1);  // prepended: in the scaled space
    g.GetTransform(&read);
    // The translation of 1 is taken in the scaled space and adds 2 on each axis: (102,1486).
    EXPECT_EQ(read.Elements(), (std::array<float, 6>{2, 0, 0, 2, 102, 1486}));
    g.ResetTransform();
    g.GetTransform(&read);
    EXPECT_TRUE(read.IsIdentity());
}

TEST(GdiplusGraphics, PointUnitAndPixelOffset) {
    TzpMemoryDC dc({800, 1000});
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPoint);
    EXPECT_EQ(g.GetPageUnit(), UnitPoint);
    // The refused unit leaves the earlier unit in place.
    EXPECT_EQ(g.SetPageUnit(UnitWorld), InvalidParameter);
    EXPECT_EQ(g.GetPageUnit(), UnitPoint);
    double x, y;
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    // 72 points are one inch, which maps to 96 device units here.
    g.WorldToDevice().Map(72, 36, x, y);
    EXPECT_DOUBLE_EQ(x, 96);  // 96 / 72 pixels per point
    EXPECT_DOUBLE_EQ(y, 48);
    g.SetPixelOffsetMode(PixelOffsetModeNone);  // pixel centres at whole coordinates
    g.WorldToDevice().Map(72, 36, x, y);
    EXPECT_DOUBLE_EQ(x, 96.5);
    EXPECT_DOUBLE_EQ(y, 48.5);
}

TEST(GdiplusGraphics, RestoreBringsBackClipTransformAndSettings) {
    QImage image = WhiteImage(100, 100);
    TzpBitmapDC dc(image);
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPixel);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    // Save returns tokens that nest: outer, then inner.
    const TGPGraphicsState outer = g.Save();
    g.SetClip(TGPRectF{10, 10, 20, 20}, CombineModeIntersect);
    g.TranslateTransform(5, 5);
    const TGPGraphicsState inner = g.Save();
    g.SetClip(TGPRectF{0, 0, 20, 20}, CombineModeIntersect);  // (5..25) ∩ (10..30)
    ASSERT_TRUE(g.ClipRegion());
    // The clip is held in device pixels, after the (5,5) translation has been applied.
    EXPECT_EQ(*g.ClipRegion(), (TzpRegion{{10, 10, 25, 25}}));
    g.SetPageUnit(UnitPoint);

    // Restoring inner brings back the outer clip and the pixel unit, and it also reaches the DC's
    // own state.
    EXPECT_EQ(g.Restore(inner), Ok);
    EXPECT_EQ(*g.ClipRegion(), (TzpRegion{{10, 10, 30, 30}}));
    EXPECT_EQ(g.GetPageUnit(), UnitPixel);
    EXPECT_TRUE(dc.State().HasClip);
    EXPECT_EQ(dc.State().Clip, (TzpRegion{{10, 10, 30, 30}}));

    // An inner token is gone once an outer one is restored.
    const TGPGraphicsState again = g.Save();
    // Restoring outer also drops every state saved after it, including again.
    g.Restore(outer);
    EXPECT_FALSE(g.ClipRegion());
    EXPECT_FALSE(dc.State().HasClip);
    TGPMatrix m;
    g.GetTransform(&m);
    EXPECT_TRUE(m.IsIdentity());
    g.TranslateTransform(7, 0);
    g.Restore(again);  // unknown now: nothing changes
    g.GetTransform(&m);
    EXPECT_EQ(m.Elements()[4], 7);
}

TEST(GdiplusGraphics, ClipTakesPixelsWhoseCentresAreInside) {
    TzpMemoryDC memory({100, 100});
    QImage image = WhiteImage(100, 100);
    TzpBitmapDC dc(image);
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPixel);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    g.SetClip(TGPRectF{10.25f, 10.6f, 10.25f, 9.8f});  // x 10.25..20.5, y 10.6..20.4
    // A pixel is kept when its centre (index + 0.5) lies inside; right and bottom edges are
    // exclusive. Column 20's centre at 20.5 and row 10's at 10.5 fall outside; rows run 11..19.
    EXPECT_EQ(*g.ClipRegion(), (TzpRegion{{10, 11, 20, 20}}));

    // Even-odd and nonzero clips of two nested squares of the same direction.
    TGPGraphicsPath path;
    path.AddRectangle(0, 0, 40, 40);
    path.AddRectangle(10, 10, 20, 20);
    g.SetClip(&path, CombineModeReplace);
    TzpRegion evenOdd = *g.ClipRegion();
    EXPECT_EQ(RegionBounds(evenOdd), (TzpRect{0, 0, 40, 40}));
    // Under even-odd filling, the inner square is a hole.
    EXPECT_EQ(CombineRegions(evenOdd, {{10, 10, 30, 30}}, RGN_AND), TzpRegion{});
    path.SetFillMode(FillModeWinding);
    g.SetClip(&path, CombineModeReplace);
    // Under nonzero filling, the two same-direction squares add up and the whole outer square is
    // covered.
    EXPECT_EQ(*g.ClipRegion(), (TzpRegion{{0, 0, 40, 40}}));
    g.ResetClip();
    EXPECT_FALSE(dc.State().HasClip);
}

// ---- fonts ----

TEST(GdiplusFonts, FamiliesMetricsAndHeights) {
    TGPFontFamily arial("Arial");
    // The test needs Arial to be available, and it stops here if it is not.
    ASSERT_TRUE(arial.IsAvailable());
    EXPECT_GT(arial.GetEmHeight(FontStyleRegular), 0);
    EXPECT_GT(arial.GetCellAscent(FontStyleRegular), arial.GetEmHeight(FontStyleRegular) / 2);
    std::u16string name;
    EXPECT_EQ(arial.GetFamilyName(name), Ok);
    EXPECT_FALSE(name.empty());

    TGPInstalledFontCollection installed;
    EXPECT_GT(installed.GetFamilyCount(), 0);
    const auto families = installed.GetFamilies();
    EXPECT_EQ(static_cast<int>(families.size()), installed.GetFamilyCount());
    // DejaVu Sans must be installed for this check to pass.
    EXPECT_TRUE(installed.Contains("DejaVu Sans"));
    // The family is looked up only in the given collection.
    TGPFontFamily missing("No Such Family Anywhere", &installed);
    EXPECT_FALSE(missing.IsAvailable());
    EXPECT_EQ(missing.GetLastStatus(), FontFamilyNotFound);

    TzpMemoryDC dc({100, 100});
    TGPGraphics g(dc);
    g.SetPageUnit(UnitPoint);
    TGPFont font(&arial, 10, FontStyleRegular, UnitPoint);
    EXPECT_EQ(font.GetSize(), 10);
    EXPECT_EQ(font.GetUnit(), UnitPoint);
    const double spacing = static_cast<double>(arial.GetLineSpacing(FontStyleRegular)) / arial.GetEmHeight(FontStyleRegular);
    // The height is the size times line spacing over em height, in g's page unit, which is points
    // here.
    EXPECT_NEAR(font.GetHeight(&g), 10 * spacing, 1e-3);
    // At 96 dpi, 10 points are 13.33 pixels before the spacing factor is applied.
    EXPECT_NEAR(font.GetHeight(96.0f), 10 * 96.0 / 72 * spacing, 1e-3);
    // A negative size is refused and recorded as the font's status.
    TGPFont bad(&arial, -1);
    EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
    auto clone = font.Clone();
    EXPECT_EQ(clone->GetStyle(), FontStyleRegular);
}

TEST(GdiplusFonts, GenericTypographicIsMadeOnce) {
    const TGPStringFormat& a = TGPStringFormat::GenericTypographic();
    const TGPStringFormat& b = TGPStringFormat::GenericTypographic();
    // Both calls return the same object.
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(a.IsTypographic());
    TGPStringFormat format;
    EXPECT_EQ(format.SetAlignment(StringAlignmentFar), Ok);
    EXPECT_EQ(format.GetAlignment(), StringAlignmentFar);
    // 7 is outside the alignment values, so it is refused.
    EXPECT_EQ(format.SetAlignment(static_cast<TGPStringAlignment>(7)), InvalidParameter);
}

}  // namespace
}  // namespace tolvane
