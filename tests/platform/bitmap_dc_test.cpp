// The bitmap device context: pixels where shapes, text and images were
// drawn, under mapping modes, world and base transforms, clips and raster
// operations.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/zpFontRegistration.h"
#include "platform/fonts/zpFontService.h"
#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpSizedFontCache.h"

namespace tolvane {
namespace {

// Colours are built with RGBColor so they compare directly with At, which rebuilds each pixel the
// same way.
constexpr TColorRef kBlack = RGBColor(0, 0, 0);
constexpr TColorRef kWhite = RGBColor(255, 255, 255);
constexpr TColorRef kRed = RGBColor(255, 0, 0);
constexpr TColorRef kGreen = RGBColor(0, 255, 0);
constexpr TColorRef kBlue = RGBColor(0, 0, 255);
constexpr TColorRef kYellow = RGBColor(255, 255, 0);

// Every test starts from an opaque white 32-bit image, so any pixel that is not white was drawn.
QImage WhiteImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Rebuilds the pixel from its red, green and blue parts, dropping alpha, so checks can compare it
// with the colour constants.
TColorRef At(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

// Dark means half gray or darker. Ink means anything short of nearly white, so antialiased edges
// count as ink but not always as dark.
bool IsDark(QRgb p) { return qGray(p) < 128; }
bool IsInk(QRgb p) { return qGray(p) < 250; }  // touched by anything drawn

// The area is first intersected with the image, so an area reaching past an edge counts only
// existing pixels. QRect right and bottom are inclusive, hence the <= bounds.
int Count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

int CountInk(const QImage& image, const QRect& area) { return Count(image, area, IsInk); }

// The smallest rectangle holding every inked pixel (null when none).
QRect InkBounds(const QImage& image) {
    // Starts as a null rectangle, and uniting it with each inked 1x1 rectangle grows it; a blank
    // image leaves it null.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsInk(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// With the defaults, width 0 and solid style, this is a cosmetic one-pixel pen.
TzpLogPen Pen(TColorRef color, std::int32_t width = 0, std::uint32_t style = PS_SOLID) {
    TzpLogPen pen;
    pen.Style = style;
    pen.Width = width;
    pen.Color = color;
    return pen;
}

// Hatch is read only when the style is BS_HATCHED.
TzpLogBrush Brush(TColorRef color, std::uint32_t style = BS_SOLID, std::uint32_t hatch = 0) {
    TzpLogBrush brush;
    brush.Style = style;
    brush.Color = color;
    brush.Hatch = hatch;
    return brush;
}

// The null pen suppresses outlines and the null brush suppresses fills; their colours are never
// used.
TzpLogPen NullPen() { return Pen(kBlack, 0, PS_NULL); }
TzpLogBrush NullBrush() { return Brush(kWhite, BS_NULL); }

// ---- Shapes: a table of small drawings with the colours expected at points ----

struct TzpPixelCheck {
    // Image pixel coordinates, checked after the drawing ends.
    int x, y;
    TColorRef color;
};

// One drawing and the pixels it must leave. Draw runs on a fresh white 48x48 image each time, so
// no case sees another's ink.
struct TzpShapeCase {
    const char* Name;
    std::function<void(TzpBitmapDC&)> Draw;
    std::vector<TzpPixelCheck> Expected;
};

// Each case draws into its own context. The inner scope ends the context before any pixel is read,
// as every test here does.
TEST(BitmapDC, DrawsShapesWhereGdiDoes) {
    const std::vector<TzpShapeCase> cases = {
        {"FillRect covers left/top, not right/bottom",
         [](TzpBitmapDC& dc) { dc.FillRect({2, 2, 8, 8}, Brush(kRed)); },
         {{2, 2, kRed}, {7, 7, kRed}, {8, 8, kWhite}, {1, 1, kWhite}, {8, 2, kWhite}}},
        {"Rectangle with a null pen is one pixel smaller",
         [](TzpBitmapDC& dc) {
             // With no pen the fill stops one short of right and bottom: over 10..20 it covers
             // 10..18, so (18,18) is blue and column and row 19 stay white.
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kBlue));
             dc.Rectangle({10, 10, 20, 20});
         },
         {{10, 10, kBlue}, {18, 18, kBlue}, {19, 19, kWhite}, {19, 10, kWhite}, {9, 10, kWhite}}},
        {"Rectangle outline on the first and last included pixels",
         [](TzpBitmapDC& dc) {
             // A one-pixel outline with no fill. The box 10..20 is stroked on rows and columns 10
             // and 19, its first and last included pixels, so (20,10) and the middle stay white.
             dc.SetPen(Pen(kBlack));
             dc.SetBrush(NullBrush());
             dc.Rectangle({10, 10, 20, 20});
         },
         {{10, 10, kBlack}, {19, 10, kBlack}, {15, 10, kBlack}, {10, 19, kBlack}, {19, 19, kBlack},
          {20, 10, kWhite}, {15, 15, kWhite}, {15, 20, kWhite}}},
        {"Rectangle with pen and brush",
         [](TzpBitmapDC& dc) {
             // The red outline takes the border pixels at x 0 and 9; the green fill covers only
             // what lies inside them.
             dc.SetPen(Pen(kRed));
             dc.SetBrush(Brush(kGreen));
             dc.Rectangle({0, 0, 10, 10});
         },
         {{0, 5, kRed}, {9, 5, kRed}, {5, 5, kGreen}, {1, 1, kGreen}, {10, 5, kWhite}}},
        {"Ellipse fills its middle, not its box corners",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kBlue));
             // The box corners (0,0) and (28,18) fall outside the curve, while (14,1), just under
             // the top middle, is inside it.
             dc.Ellipse({0, 0, 30, 20});
         },
         {{14, 9, kBlue}, {2, 10, kBlue}, {0, 0, kWhite}, {28, 18, kWhite}, {14, 1, kBlue}}},
        {"RoundRect keeps its corners round",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kBlue));
             // The corner ellipses are 16 by 16, so the very corner (0,0) is cut away while the
             // edge middles (15,0) and (0,15) are filled.
             dc.RoundRect({0, 0, 30, 30}, {16, 16});
         },
         {{0, 0, kWhite}, {15, 15, kBlue}, {15, 0, kBlue}, {0, 15, kBlue}}},
        {"Pie from three o'clock to twelve o'clock is the upper right quarter",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kRed));
             // The arc runs counter-clockwise from the radial through (40,20), on the right, to
             // the one through (20,0), at the top. That fills only the quadrant around (28,12).
             dc.Pie({0, 0, 40, 40}, {40, 20}, {20, 0});
         },
         {{28, 12, kRed}, {12, 12, kWhite}, {12, 28, kWhite}, {28, 28, kWhite}}},
        {"Pie the other way round is three quarters",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kRed));
             // Swapped ends still run counter-clockwise, now from the top round through left and
             // bottom to the right, so the other three quadrants fill.
             dc.Pie({0, 0, 40, 40}, {20, 0}, {40, 20});
         },
         {{28, 12, kWhite}, {12, 12, kRed}, {12, 28, kRed}, {28, 28, kRed}}},
        {"Chord closes the arc with a straight line",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kRed));
             dc.Chord({0, 0, 40, 40}, {40, 20}, {0, 20});  // the upper half
         },
         {{20, 5, kRed}, {20, 25, kWhite}}},
        {"Arc strokes only the curve",
         [](TzpBitmapDC& dc) {
             // Arc uses no brush: the red brush leaves (20,10), inside the curve, white, and only
             // the 3-pixel stroke near the top at (20,1) turns black.
             dc.SetPen(Pen(kBlack, 3));
             dc.SetBrush(Brush(kRed));
             dc.Arc({0, 0, 40, 40}, {40, 20}, {0, 20});
         },
         {{20, 1, kBlack}, {20, 10, kWhite}, {20, 38, kWhite}}},
        {"Alternate fill leaves the inner square of two empty",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kBlue));
             // counts splits the eight points into two squares of four. Alternate fill leaves
             // pixels inside both squares, an even number of crossings away, unfilled.
             const TzpPoint pts[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}};
             const std::uint32_t counts[] = {4, 4};
             dc.PolyPolygon(pts, counts);
         },
         {{5, 5, kBlue}, {15, 15, kWhite}}},
        {"Winding fill fills the inner square of two in the same direction",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kBlue));
             // Under winding, both squares run the same way, so the inner square has winding
             // number 2 and is filled as well.
             dc.SetPolyFillMode(WINDING);
             const TzpPoint pts[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}};
             const std::uint32_t counts[] = {4, 4};
             dc.PolyPolygon(pts, counts);
         },
         {{5, 5, kBlue}, {15, 15, kBlue}}},
        {"Polygon closes itself",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.SetBrush(Brush(kGreen));
             const TzpPoint pts[] = {{0, 0}, {20, 0}, {0, 20}};
             // Only three points are given, and the edge from (0,20) back to (0,0) is added.
             // (16,16) lies beyond the line x+y=20, so it stays white.
             dc.Polygon(pts);
         },
         {{3, 3, kGreen}, {16, 16, kWhite}}},
        {"A one-pixel line covers exactly one row",
         [](TzpBitmapDC& dc) {
             // The default pen is black and one pixel wide, so rows 9 and 11 stay white.
             dc.MoveTo({2, 10});
             dc.LineTo({30, 10});
         },
         {{5, 10, kBlack}, {28, 10, kBlack}, {5, 9, kWhite}, {5, 11, kWhite}}},
        {"A null pen draws no line",
         [](TzpBitmapDC& dc) {
             dc.SetPen(NullPen());
             dc.MoveTo({2, 10});
             dc.LineTo({30, 10});
         },
         {{5, 10, kWhite}}},
        {"Dashes of a cosmetic dashed pen are 18 pixels with gaps of 6",
         [](TzpBitmapDC& dc) {
             // At width 0 the pattern is in pixels. The dashes cover 0..17 and 24..41 and the gaps
             // 18..23 and 42..47, which is what the checks at 16, 21, 26 and 45 test.
             dc.SetPen(Pen(kBlack, 0, PS_DASH));
             dc.MoveTo({0, 5});
             dc.LineTo({48, 5});
         },
         {{2, 5, kBlack}, {16, 5, kBlack}, {21, 5, kWhite}, {26, 5, kBlack}, {45, 5, kWhite}}},
        {"A wide pen is as wide as its width",
         [](TzpBitmapDC& dc) {
             // Flat caps end the stroke at the end points, so (2,20) stays white. The width of 6
             // reaches rows 18 and 22 around y=20, but not 15 or 25.
             dc.SetPen(Pen(kBlack, 6, PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_FLAT));
             const TzpPoint pts[] = {{5, 20}, {40, 20}};
             dc.Polyline(pts);
         },
         {{20, 18, kBlack}, {20, 22, kBlack}, {20, 15, kWhite}, {20, 25, kWhite}, {2, 20, kWhite}}},
        {"Bezier passes through its end points",
         [](TzpBitmapDC& dc) {
             dc.SetPen(Pen(kBlack, 3));
             // The control points pull the curve up: halfway along, its y is (30+0+0+30)/8 = 7.5,
             // hence the black check near (20,8). The curve never passes (20,30).
             const TzpPoint pts[] = {{2, 30}, {10, 0}, {30, 0}, {38, 30}};
             dc.PolyBezier(pts);
         },
         {{3, 29, kBlack}, {20, 8, kBlack}, {20, 30, kWhite}}},
        {"Geometric dashes are three pen widths with gaps of one",
         [](TzpBitmapDC& dc) {
             // At width 4, dashes are 12 long and gaps 4. That gives ink over 0..11, a gap over
             // 12..15, ink over 16..27 and a gap over 28..31, as checked at 10, 14, 17 and 30.
             dc.SetPen(Pen(kBlack, 4, PS_DASH | PS_GEOMETRIC | PS_ENDCAP_FLAT));
             const TzpPoint pts[] = {{0, 20}, {48, 20}};
             dc.Polyline(pts);
         },
         {{1, 20, kBlack}, {10, 20, kBlack}, {14, 20, kWhite}, {17, 20, kBlack}, {30, 20, kWhite}}},
        {"User dashes are in logical units",
         [](TzpBitmapDC& dc) {
             // Dashes alternate 6 on and 4 off in logical units, which equal pixels here: ink over
             // 0..5, a gap over 6..9, ink over 10..15 and a gap over 16..19.
             TzpLogPen pen = Pen(kBlack, 2, PS_USERSTYLE | PS_GEOMETRIC | PS_ENDCAP_FLAT);
             pen.Dashes = {6, 4};
             dc.SetPen(pen);
             const TzpPoint pts[] = {{0, 20}, {48, 20}};
             dc.Polyline(pts);
         },
         {{1, 20, kBlack}, {5, 20, kBlack}, {7, 20, kWhite}, {9, 20, kWhite}, {11, 20, kBlack}, {17, 20, kWhite}}},
        {"An inside-frame pen stays inside the box",
         [](TzpBitmapDC& dc) {
             // PS_INSIDEFRAME moves the whole 6-pixel stroke inside the box, so it covers 10..15
             // and 34..39, leaves 9 and 40 white, and the middle stays unfilled.
             dc.SetPen(Pen(kBlack, 6, PS_INSIDEFRAME));
             dc.SetBrush(NullBrush());
             dc.Rectangle({10, 10, 40, 40});
         },
         {{10, 25, kBlack}, {15, 25, kBlack}, {38, 25, kBlack}, {16, 25, kWhite}, {9, 25, kWhite}, {40, 25, kWhite},
          {25, 25, kWhite}}},
        {"A pen saved and restored draws again",
         [](TzpBitmapDC& dc) {
             dc.SetPen(Pen(kRed));
             // SaveDC keeps the red pen. RestoreDC(-1) returns to the latest save, so the blue pen
             // lasts only until then.
             dc.SaveDC();
             dc.SetPen(Pen(kBlue));
             dc.MoveTo({0, 5});
             dc.LineTo({20, 5});
             dc.RestoreDC(-1);
             dc.MoveTo({0, 10});
             dc.LineTo({20, 10});
         },
         {{10, 5, kBlue}, {10, 10, kRed}}},
        {"PolyBezierTo continues from the current position and moves it",
         [](TzpBitmapDC& dc) {
             dc.MoveTo({2, 40});
             // PolyBezierTo takes points in threes and uses the current position (2,40) as each
             // segment's start. These controls make a straight run along y=40 and leave the
             // current position at (40,40) for the LineTo.
             const TzpPoint pts[] = {{2, 40}, {40, 40}, {40, 40}};
             dc.PolyBezierTo(pts);
             dc.LineTo({40, 2});
         },
         {{20, 40, kBlack}, {40, 20, kBlack}, {20, 20, kWhite}}},
        {"PolylineTo starts at the current position",
         [](TzpBitmapDC& dc) {
             dc.MoveTo({2, 2});
             const TzpPoint pts[] = {{2, 30}};
             // Draws from the current position (2,2) to (2,30), a one-pixel line at x=2 only.
             dc.PolylineTo(pts);
         },
         {{2, 15, kBlack}, {3, 15, kWhite}}},
    };
    for (const TzpShapeCase& c : cases) {
        QImage image = WhiteImage(48, 48);
        {
            TzpBitmapDC dc(image);
            c.Draw(dc);
        }
        for (const TzpPixelCheck& p : c.Expected) {
            EXPECT_EQ(At(image, p.x, p.y), p.color) << c.Name << " at " << p.x << "," << p.y;
        }
    }
}

TEST(BitmapDC, EachHatchHasItsLines) {
    struct Case {
        // On lies on a hatch line and Off between lines, both inside the first 8x8 tile.
        std::uint32_t Hatch;
        QPoint On, Off;
    };
    const Case cases[] = {
        {HS_HORIZONTAL, {3, 7}, {7, 3}}, {HS_VERTICAL, {7, 3}, {3, 7}}, {HS_FDIAGONAL, {3, 3}, {3, 4}},
        {HS_BDIAGONAL, {3, 4}, {3, 3}},  {HS_CROSS, {7, 3}, {3, 3}},    {HS_DIAGCROSS, {4, 3}, {3, 5}},
    };
    for (const Case& c : cases) {
        QImage image = WhiteImage(16, 16);
        {
            TzpBitmapDC dc(image);
            // Transparent mode leaves the white image between the lines.
            dc.SetBkMode(TRANSPARENT);
            dc.FillRect({0, 0, 16, 16}, Brush(kBlack, BS_HATCHED, c.Hatch));
        }
        for (const QPoint shift : {QPoint(0, 0), QPoint(8, 8)}) {  // the tile repeats every 8 pixels
            EXPECT_EQ(At(image, c.On.x() + shift.x(), c.On.y() + shift.y()), kBlack) << c.Hatch;
            EXPECT_EQ(At(image, c.Off.x() + shift.x(), c.Off.y() + shift.y()), kWhite) << c.Hatch;
        }
    }
}

TEST(BitmapDC, HatchesDrawOverTheBackgroundMode) {
    // In OPAQUE mode the gaps between hatch lines take the background colour; in TRANSPARENT mode
    // they keep the white of the image.
    for (const std::uint32_t mode : {OPAQUE, TRANSPARENT}) {
        QImage image = WhiteImage(40, 40);
        TzpBitmapDC dc(image);
        dc.SetBkMode(mode);
        dc.SetBkColor(kYellow);
        dc.FillRect({0, 0, 32, 32}, Brush(kBlue, BS_HATCHED, HS_HORIZONTAL));
        int lineRows = 0;
        // Counts blue rows down column 10 over the filled 32 rows: four means one line in each
        // 8-pixel tile.
        for (int y = 0; y < 32; ++y) lineRows += At(image, 10, y) == kBlue ? 1 : 0;
        EXPECT_EQ(lineRows, 4) << mode;  // one row in eight
        EXPECT_EQ(At(image, 10, 2), mode == OPAQUE ? kYellow : kWhite);
        // (35,2) lies outside the filled rectangle, so neither mode paints there.
        EXPECT_EQ(At(image, 35, 2), kWhite);
    }
    // Diagonal hatches stay on the device grid when the mapping scales.
    QImage image = WhiteImage(40, 40);
    TzpBitmapDC dc(image);
    // A window of 10 over a viewport of 40 scales by 4, so the logical square 0..8 covers pixels
    // 0..31. The hatch there is not scaled up with it.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt({10, 10});
    dc.SetViewportExt({40, 40});
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect({0, 0, 8, 8}, Brush(kBlack, BS_HATCHED, HS_FDIAGONAL));
    // Every pixel (i,i) is black while (3,0) is white, so the diagonal is one device pixel wide
    // and repeats every 8 device pixels.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(At(image, i, i), kBlack) << i;
    EXPECT_EQ(At(image, 3, 0), kWhite);
}

TEST(BitmapDC, MappingModesWorldAndBaseTransformsPlaceShapes) {
    struct Case {
        const char* Name;
        std::function<void(TzpBitmapDC&)> Setup;
        // QRect position and size, matched exactly against the ink bounds of the logical rectangle
        // 0..100.
        QRect Filled;  // in image pixels
    };
    const std::vector<Case> cases = {
        {"anisotropic halving",
         [](TzpBitmapDC& dc) {
             // A window extent of 100 over a viewport extent of 50 halves both axes, so 100
             // logical units become 50 pixels.
             dc.SetMapMode(MM_ANISOTROPIC);
             dc.SetWindowExt({100, 100});
             dc.SetViewportExt({50, 50});
         },
         QRect(0, 0, 50, 50)},
        {"viewport origin",
         [](TzpBitmapDC& dc) { dc.SetViewportOrg({10, 20}); },
         QRect(10, 20, 100, 100)},
        {"world scale by a half",
         [](TzpBitmapDC& dc) { dc.SetWorldTransform({0.5f, 0, 0, 0.5f, 0, 0}); },
         QRect(0, 0, 50, 50)},
        {"world sixteenth-pixel units",
         [](TzpBitmapDC& dc) { dc.SetWorldTransform({1.0f / 16, 0, 0, 1.0f / 16, 5, 5}); },
         QRect(5, 5, 7, 7)},  // 100 units are 6.25 pixels: 7 columns touched
        {"base transform doubles",
         [](TzpBitmapDC& dc) { dc.SetBaseTransform(TzpAffine::Scaling(2, 2)); },
         QRect(0, 0, 200, 200)},
        {"metric mapping with y up",
         [](TzpBitmapDC& dc) {
             dc.SetMapMode(MM_LOMETRIC);  // 0.1 mm units, y up
             // With y up, logical y=0 sits on device row 200 and the rectangle grows upward from
             // it, filling rows 162 to 199.
             dc.SetViewportOrg({0, 200});
         },
         QRect(0, 200 - 38, 38, 38)},  // 10 mm at 96 dpi is 37.8 pixels
    };
    for (const Case& c : cases) {
        QImage image = WhiteImage(220, 220);
        {
            TzpBitmapDC dc(image);
            c.Setup(dc);
            dc.FillRect(c.Name == std::string("metric mapping with y up") ? TzpRect{0, 0, 100, 100}
                                                                            : TzpRect{0, 0, 100, 100},
                        Brush(kBlack));
        }
        // InkBounds catches any stray or antialiased pixel outside the expected area; the inner
        // check then needs every pixel one in from the edge to be dark.
        EXPECT_EQ(InkBounds(image), c.Filled) << c.Name;
        const QRect inner = c.Filled.adjusted(1, 1, -1, -1);
        EXPECT_EQ(Count(image, inner, IsDark), inner.width() * inner.height()) << c.Name;
    }
}

TEST(BitmapDC, ArcsRunCounterClockwiseOnTheDeviceWhenYPointsUp) {
    QImage image = WhiteImage(100, 100);
    {
        TzpBitmapDC dc(image);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt({1, 1});
        // The negative viewport y extent turns y up. With the origin on row 100, logical y grows
        // up the image.
        dc.SetViewportExt({1, -1});  // y up
        dc.SetViewportOrg({0, 100});
        dc.SetPen(NullPen());
        dc.SetBrush(Brush(kRed));
        // From three o'clock to twelve o'clock, twelve being up the page here too.
        dc.Pie({10, 10, 90, 90}, {90, 50}, {50, 90});
    }
    // In logical y-up terms, (90,50) is the right and (50,90) the top, and the pie from one to the
    // other appears counter-clockwise on the image too. So it fills the upper right quarter.
    EXPECT_EQ(At(image, 70, 30), kRed);  // upper right on the page
    EXPECT_EQ(At(image, 30, 30), kWhite);
    EXPECT_EQ(At(image, 70, 70), kWhite);
    EXPECT_EQ(At(image, 30, 70), kWhite);
}

TEST(BitmapDC, RotatedWorldTransformTurnsShapesAndPenWidthsScale) {
    QImage image = WhiteImage(100, 100);
    {
        TzpBitmapDC dc(image);
        // 90 degrees: x goes down the page; a wide flat rectangle becomes tall and narrow.
        dc.SetWorldTransform({0, 1, -1, 0, 50, 10});
        dc.FillRect({0, 0, 60, 10}, Brush(kBlack));
    }
    EXPECT_EQ(InkBounds(image), QRect(40, 10, 10, 60));

    // A pen 2 units wide under a 4x mapping draws 8 pixels.
    QImage wide = WhiteImage(100, 100);
    {
        TzpBitmapDC dc(wide);
        // Isotropic 1 to 4 scales both axes by four. The geometric pen's width of 2 is logical, so
        // it becomes 8 device rows around row 40.
        dc.SetMapMode(MM_ISOTROPIC);
        dc.SetWindowExt({1, 1});
        dc.SetViewportExt({4, 4});
        dc.SetPen(Pen(kBlack, 2, PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_FLAT));
        const TzpPoint pts[] = {{2, 10}, {20, 10}};
        dc.Polyline(pts);
    }
    int rows = 0;
    // Column 40, logical x 10, lies well inside the line, whose flat ends are at device x 8 and
    // 80.
    for (int y = 0; y < 100; ++y) rows += IsDark(wide.pixel(40, y)) ? 1 : 0;
    EXPECT_EQ(rows, 8);
}

TEST(BitmapDC, ClipRegionLimitsEveryKindOfDrawing) {
    // Fills, shapes and both kinds of image copy must all be cut by the same clip.
    const std::vector<std::function<void(TzpBitmapDC&)>> draws = {
        [](TzpBitmapDC& dc) { dc.FillRect({0, 0, 60, 60}, Brush(kBlack)); },
        [](TzpBitmapDC& dc) {
            dc.SetBrush(Brush(kBlack));
            // The ellipse's box reaches past the image, so its fill covers the whole clipped area.
            dc.Ellipse({-20, -20, 80, 80});
        },
        [](TzpBitmapDC& dc) {
            TzpDib dib;
            dib.Width = 1;
            dib.Height = 1;
            // One black pixel stretched over the image. Under SRCAND, black combined with white is
            // black too, so both image cases ink the clip completely.
            dib.Bits = {0, 0, 0, 0};
            dc.StretchDIBits({0, 0, 60, 60}, {0, 0, 1, 1}, dib, SRCCOPY);
        },
        [](TzpBitmapDC& dc) {
            TzpDib dib;
            dib.Width = 1;
            dib.Height = 1;
            dib.Bits = {0, 0, 0, 0};
            dc.StretchDIBits({0, 0, 60, 60}, {0, 0, 1, 1}, dib, SRCAND);
        },
    };
    for (std::size_t i = 0; i < draws.size(); ++i) {
        QImage image = WhiteImage(60, 60);
        {
            TzpBitmapDC dc(image);
            // Two 10x10 squares in device pixels with a gap between: 200 pixels in all, with
            // (25,15) in the gap.
            const TzpRegion clip = {{10, 10, 20, 20}, {30, 10, 40, 20}};
            dc.SelectClipRegion(&clip);
            draws[i](dc);
        }
        EXPECT_EQ(CountInk(image, image.rect()), 200) << i;
        EXPECT_EQ(At(image, 15, 15), kBlack) << i;
        EXPECT_EQ(At(image, 25, 15), kWhite) << i;
    }
    // A logical clip rectangle goes through the mapping; RestoreDC takes it back.
    QImage image = WhiteImage(60, 60);
    {
        TzpBitmapDC dc(image);
        // The viewport origin moves the logical clip too: logical 0..5 becomes device 10..14.
        dc.SetViewportOrg({10, 10});
        const int level = dc.SaveDC();
        dc.IntersectClipRect({0, 0, 5, 5});
        dc.FillRect({0, 0, 40, 40}, Brush(kBlack));
        // Restoring to the level SaveDC returned drops the clip. The red fill at logical 30..40,
        // device 40..49, then draws unclipped.
        dc.RestoreDC(level);
        dc.FillRect({30, 30, 40, 40}, Brush(kRed));
    }
    // Ink runs from the clipped black square at 10 to the red square ending at 49, with nothing at
    // (20,20) between them.
    EXPECT_EQ(InkBounds(image), QRect(10, 10, 40, 40));
    EXPECT_EQ(Count(image, QRect(10, 10, 5, 5), IsDark), 25);
    EXPECT_EQ(At(image, 20, 20), kWhite);
    EXPECT_EQ(At(image, 45, 45), kRed);
    // Under a base transform the clip, in device units, scales with the drawing.
    QImage based = WhiteImage(60, 60);
    {
        TzpBitmapDC dc(based);
        // Both double: the fill 0..30 becomes 0..60 and the clip 10..20 becomes 20..40, so only
        // the clip's square shows.
        dc.SetBaseTransform(TzpAffine::Scaling(2, 2));
        const TzpRegion clip = {{10, 10, 20, 20}};
        dc.SelectClipRegion(&clip);
        dc.FillRect({0, 0, 30, 30}, Brush(kBlack));
    }
    EXPECT_EQ(InkBounds(based), QRect(20, 20, 20, 20));
    // An empty clip shows nothing.
    QImage none = WhiteImage(20, 20);
    {
        TzpBitmapDC dc(none);
        // A region with no rectangles clips everything away; it does not remove the clip.
        const TzpRegion empty;
        dc.SelectClipRegion(&empty);
        dc.FillRect({0, 0, 20, 20}, Brush(kBlack));
    }
    EXPECT_EQ(CountInk(none, none.rect()), 0);
}

TEST(BitmapDC, XorPenMixTwiceRestoresTheBackground) {
    QImage image = WhiteImage(30, 30);
    TzpBitmapDC dc(image);
    dc.SetROP2(7);  // XOR pen
    // With no pen, only the fill is XORed, so no outline pixel is combined twice.
    dc.SetPen(NullPen());
    dc.SetBrush(Brush(kRed));
    dc.Rectangle({0, 0, 11, 11});
    // XORing red into white gives cyan; a second XOR with the same red gives white back.
    EXPECT_EQ(At(image, 5, 5), RGBColor(0, 255, 255));
    dc.Rectangle({0, 0, 11, 11});
    EXPECT_EQ(At(image, 5, 5), kWhite);
}

// ---- Text ----

struct TzpTextDC {
    // Image is declared before DC, so the context is built over an existing image, and members are
    // destroyed in reverse order, the context first.
    QImage Image = WhiteImage(240, 160);
    std::unique_ptr<TzpBitmapDC> DC = std::make_unique<TzpBitmapDC>(Image);
    // A negative height gives the em size in pixels; the checks below reckon with 40.
    explicit TzpTextDC(const char16_t* face = u"Arial", std::int32_t height = -40) {
        TzpLogFont font;
        font.FaceName = face;
        font.Height = height;
        DC->SetFont(font);
        // Transparent mode means only glyph ink marks the image.
        DC->SetBkMode(TRANSPARENT);
    }
    // Ends the context before the image is handed out, so the checks read the finished image. Call
    // it once, since DC is null afterwards.
    QImage& Done() {
        DC.reset();
        return Image;
    }
};

TEST(BitmapDCText, AlignmentPlacesTheReferencePoint) {
    struct Case {
        std::uint32_t Align;
        std::function<void(const QRect&)> Check;
    };
    // The reference point. Each check bounds the ink on the side its alignment places it.
    const TzpPoint ref{120, 80};
    // Baseline alignment puts the bottom of the H at most two pixels above row 80. Bottom
    // alignment lifts it by more than 6 pixels. Right alignment ends the ink at most 8 pixels left
    // of 120.
    const std::vector<Case> cases = {
        {TA_LEFT | TA_TOP, [](const QRect& b) { EXPECT_GE(b.left(), 120); EXPECT_GE(b.top(), 80); }},
        {TA_LEFT | TA_BASELINE,
         [](const QRect& b) { EXPECT_LE(b.bottom(), 80); EXPECT_GE(b.bottom(), 78); EXPECT_GE(b.left(), 120); }},
        {TA_LEFT | TA_BOTTOM, [](const QRect& b) { EXPECT_LE(b.bottom(), 80 - 6); }},  // above the descent
        {TA_RIGHT | TA_TOP, [](const QRect& b) { EXPECT_LE(b.right(), 120); EXPECT_GE(b.right(), 112); }},
        {TA_CENTER | TA_TOP, [](const QRect& b) { EXPECT_NEAR(b.center().x(), 120, 2); }},
    };
    for (const Case& c : cases) {
        TzpTextDC t;
        t.DC->SetTextAlign(c.Align);
        // Empty advances let the font place the glyphs by their own widths.
        t.DC->ExtTextOut(ref, 0, nullptr, u"HH", {});
        const QRect bounds = InkBounds(t.Done());
        ASSERT_FALSE(bounds.isNull()) << c.Align;
        SCOPED_TRACE(c.Align);
        c.Check(bounds);
        // "H" stands on the baseline and reaches the cap height (0.716 em of Arial).
        EXPECT_NEAR(bounds.height(), 0.716 * 40, 2);
    }
}

TEST(BitmapDCText, TopAlignedTextSitsBelowTheCellAscent) {
    TzpTextDC t;
    // The default alignment is top-left, so the reference is the top of the cell. The H starts
    // below it by (1854 - 1409) / 2048 * 40, about 8.7 pixels, and its baseline is about 36.2
    // pixels down.
    t.DC->ExtTextOut({10, 10}, 0, nullptr, u"H", {});
    const QRect bounds = InkBounds(t.Done());
    // Cell ascent 1854/2048 em, cap height 1409/2048 em: the gap above the H.
    EXPECT_NEAR(bounds.top(), 10 + (1854.0 - 1409.0) / 2048 * 40, 1.5);
    EXPECT_NEAR(bounds.bottom() + 1, 10 + 1854.0 / 2048 * 40, 1.5);
}

TEST(BitmapDCText, AdvancesPlaceEachGlyph) {
    TzpTextDC t;
    const std::int32_t dx[] = {150, 10};
    t.DC->ExtTextOut({10, 20}, 0, nullptr, u"II", dx);
    QImage& image = t.Done();
    // Two strokes 150 pixels apart, nothing between them.
    EXPECT_GT(CountInk(image, QRect(10, 0, 15, 160)), 0);
    EXPECT_GT(CountInk(image, QRect(160, 0, 15, 160)), 0);
    EXPECT_EQ(CountInk(image, QRect(30, 0, 125, 160)), 0);
}

TEST(BitmapDCText, UpdateCurrentPositionMovesBySumOfAdvances) {
    TzpTextDC t;
    // With TA_UPDATECP the point passed in is ignored: drawing starts at the current position and
    // moves it on.
    t.DC->SetTextAlign(TA_UPDATECP);
    t.DC->MoveTo({10, 10});
    const std::int32_t dx[] = {30, 40, 50};
    t.DC->ExtTextOut({0, 0}, 0, nullptr, u"abc", dx);
    // 10 + 30 + 40 + 50 = 130, with y unchanged.
    EXPECT_EQ(t.DC->State().CurrentPosition, (TzpPoint{130, 10}));
    t.DC->ExtTextOut({0, 0}, 0, nullptr, u"d", {});
    // With no dx the advance is the natural one, the same width GetTextExtent reports for "d".
    const int natural = t.DC->GetTextExtent(u"d").cx;
    EXPECT_NEAR(t.DC->State().CurrentPosition.x, 130 + natural, 1);
    const QRect bounds = InkBounds(t.Done());
    EXPECT_GE(bounds.left(), 10);  // drawn at the current position, not at (0, 0)
}

TEST(BitmapDCText, EscapementRotatesTextCounterClockwise) {
    TzpTextDC t;
    TzpLogFont font = t.DC->State().Font;
    // Escapement is in tenths of a degree: 900 is 90 degrees.
    font.Escapement = 900;
    t.DC->SetFont(font);
    t.DC->SetTextAlign(TA_BASELINE);
    t.DC->ExtTextOut({100, 150}, 0, nullptr, u"HHHH", {});
    const QRect bounds = InkBounds(t.Done());
    // Runs up the page, glyph tops towards the left.
    EXPECT_GT(bounds.height(), 3 * bounds.width());
    EXPECT_LE(bounds.bottom(), 150);
    EXPECT_LE(bounds.right(), 100);
}

TEST(BitmapDCText, RotatedAndScaledWorldTransformsCarryText) {
    // Sixteenth-pixel logical units draw the same text as pixels.
    TzpTextDC plain(u"Arial", -40);
    plain.DC->ExtTextOut({20, 20}, 0, nullptr, u"Tolvane", {});
    const QRect expected = InkBounds(plain.Done());

    // A height of -640 under a 1/16 world scale is a 40-pixel em again, and (320,320) maps to
    // (20,20), so the ink should match the plain rendering within a pixel.
    TzpTextDC fine(u"Arial", -640);
    fine.DC->SetWorldTransform({1.0f / 16, 0, 0, 1.0f / 16, 0, 0});
    fine.DC->ExtTextOut({320, 320}, 0, nullptr, u"Tolvane", {});
    const QRect got = InkBounds(fine.Done());
    EXPECT_NEAR(got.left(), expected.left(), 1);
    EXPECT_NEAR(got.right(), expected.right(), 1);
    EXPECT_NEAR(got.top(), expected.top(), 1);
    EXPECT_NEAR(got.bottom(), expected.bottom(), 1);

    // A world rotation of 90 degrees turns the text with it.
    TzpTextDC turned;
    // As above, x' = 120 - y and y' = 10 + x, so the text runs down the image and its bounds swap
    // width and height.
    turned.DC->SetWorldTransform({0, 1, -1, 0, 120, 10});
    turned.DC->ExtTextOut({0, 0}, 0, nullptr, u"Tolvane", {});
    const QRect rotated = InkBounds(turned.Done());
    EXPECT_NEAR(rotated.height(), expected.width(), 2);
    EXPECT_NEAR(rotated.width(), expected.height(), 2);
}

TEST(BitmapDCText, TextStaysUprightWhenTheMappingTurnsYUp) {
    // A "T" has its bar at the top: the upper rows of its ink are the fuller ones.
    TzpTextDC t(u"Arial", -100);  // 0.1 mm units
    t.DC->SetMapMode(MM_LOMETRIC);
    // Under MM_LOMETRIC y points up, so with the origin on row 160, logical y 300 is 300 * 96 /
    // 254, about 113 pixels up, near row 47.
    t.DC->SetViewportOrg({0, 160});
    t.DC->ExtTextOut({100, 300}, 0, nullptr, u"T", {});
    QImage& image = t.Done();
    const QRect b = InkBounds(image);
    ASSERT_FALSE(b.isNull());
    // Three rows at the top of the ink against three at the bottom: the bar must give more than
    // twice the stem's dark pixels.
    const int top = Count(image, QRect(b.left(), b.top(), b.width(), 3), IsDark);
    const int bottom = Count(image, QRect(b.left(), b.bottom() - 2, b.width(), 3), IsDark);
    EXPECT_GT(top, 2 * bottom);
    EXPECT_NEAR(b.height(), 0.716 * 100 * 96 / 254.0, 2);  // the em maps through |y scale|
}

TEST(BitmapDCText, BackgroundOpaqueRectangleAndClip) {
    {
        TzpTextDC t;
        t.DC->SetBkMode(OPAQUE);
        t.DC->SetBkColor(kGreen);
        t.DC->ExtTextOut({10, 10}, 0, nullptr, u"x", {});
        QImage& image = t.Done();
        // The whole cell: from the reference down by the cell height (45 px at 40 px em).
        EXPECT_EQ(At(image, 11, 11), kGreen);
        // Row 53 is still inside the 45-pixel cell that starts at 10; row 56 is past it.
        EXPECT_EQ(At(image, 11, 10 + 43), kGreen);
        EXPECT_EQ(At(image, 11, 10 + 46), kWhite);
    }
    {
        TzpTextDC t;
        // ETO_OPAQUE fills the box with the background colour even in transparent mode, and
        // ETO_CLIPPED cuts the glyphs to it. The box's right and bottom edges, 100 and 30, are
        // exclusive.
        const TzpRect box{5, 5, 100, 30};
        t.DC->SetBkColor(kYellow);
        t.DC->ExtTextOut({10, 10}, ETO_OPAQUE | ETO_CLIPPED, &box, u"HHHH", {});
        QImage& image = t.Done();
        EXPECT_EQ(At(image, 6, 6), kYellow);
        EXPECT_EQ(At(image, 99, 12), kYellow);  // above the capitals
        EXPECT_EQ(At(image, 100, 30), kWhite);
        EXPECT_EQ(CountInk(image, QRect(0, 30, 240, 130)), 0);  // the glyphs' lower part is clipped
        // The capitals above row 30 still draw, so the clip cuts the glyphs rather than dropping
        // them.
        EXPECT_GT(Count(image, QRect(5, 5, 95, 25), IsDark), 20);
    }
}

TEST(BitmapDCText, ColourUnderlineAndStrikeOut) {
    TzpTextDC t;
    TzpLogFont font = t.DC->State().Font;
    font.Underline = 1;
    font.StrikeOut = 1;
    t.DC->SetFont(font);
    t.DC->SetTextColor(kRed);
    t.DC->SetTextAlign(TA_BASELINE);
    // One advance of 100 pixels makes both lines span columns 20 to 119.
    const std::int32_t dx[] = {100};
    t.DC->ExtTextOut({20, 80}, 0, nullptr, u" ", dx);  // a space: only the lines show
    QImage& image = t.Done();
    const QRect b = InkBounds(image);
    EXPECT_EQ(b.left(), 20);
    EXPECT_EQ(b.right(), 119);
    // Underline below the baseline, strike-out above it, both red.
    EXPECT_EQ(At(image, 60, 80 + 2), kRed);     // underline 67 to 217 units under the baseline
    EXPECT_EQ(At(image, 60, 80 - 10), kRed);    // strike-out 428 to 530 units above it
    EXPECT_EQ(At(image, 60, 80 - 30), kWhite);
}

TEST(BitmapDCText, SymbolStandInsDrawTheirShapes) {
    // Wingdings 2 "P" is a check mark, not the letter P of the stand-in face.
    TzpTextDC check(u"Wingdings 2", -60);
    check.DC->ExtTextOut({10, 10}, 0, nullptr, u"P", {});
    const QImage checkImage = check.Done();
    TzpTextDC letter(u"DejaVu Sans", -60);
    letter.DC->ExtTextOut({10, 10}, 0, nullptr, u"P", {});
    const QImage letterImage = letter.Done();
    EXPECT_GT(CountInk(checkImage, checkImage.rect()), 50);
    EXPECT_NE(checkImage, letterImage);

    for (const char16_t code : {u'O', u'T', u'\u00AE', u'\u00A2', u'\u00EA', u'\u0098'}) {
        TzpTextDC t(u"Wingdings 2", -40);
        const char16_t text[] = {code, 0};
        t.DC->ExtTextOut({10, 10}, 0, nullptr, text, {});
        EXPECT_GT(CountInk(t.Done(), QRect(0, 0, 240, 160)), 30) << int(code);
    }
    TzpTextDC greek(u"Symbol", -40);
    greek.DC->ExtTextOut({10, 10}, 0, nullptr, u"abg", {});
    EXPECT_GT(CountInk(greek.Done(), QRect(0, 0, 240, 160)), 50);
}

// The bytes of Debian's Liberation Mono (fonts-liberation), empty when missing.
std::vector<std::uint8_t> LiberationMonoProgram() {
    std::vector<std::uint8_t> program;
    // Tries each directory in turn and stops at the first file that reads as non-empty. A file
    // that does not open leaves the vector empty.
    for (const char* dir : {"/usr/share/fonts/truetype/liberation/", "/usr/share/fonts/truetype/liberation2/"}) {
        std::ifstream in(std::string(dir) + "LiberationMono-Regular.ttf", std::ios::binary);
        if (in) program.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!program.empty()) break;
    }
    return program;
}

TEST(BitmapDCText, RegisteredFontDrawsByOurName) {
    const std::vector<std::uint8_t> program = LiberationMonoProgram();
    ASSERT_FALSE(program.empty()) << "install fonts-liberation";
    // The face is drawable under the name given here, for as long as the returned registration is
    // held.
    const auto registration = TzpFontService::Default().Register(program, "TolvaneDrawn");
    ASSERT_NE(registration, nullptr);
    TzpTextDC mono(u"TolvaneDrawn", -40);
    mono.DC->ExtTextOut({10, 10}, 0, nullptr, u"iiiiii", {});
    const QRect monoBounds = InkBounds(mono.Done());
    // A face name registered nowhere falls back to a default face, whose i are far narrower.
    TzpTextDC fallback(u"NotRegisteredAnywhere", -40);
    fallback.DC->ExtTextOut({10, 10}, 0, nullptr, u"iiiiii", {});
    const QRect fallbackBounds = InkBounds(fallback.Done());
    // Six monospaced i span five advances of 0.6 em (24 px); the default face's i are 11 px apart.
    EXPECT_GE(monoBounds.width(), 5 * 24 - 1);
    EXPECT_LT(fallbackBounds.width(), 5 * 24 - 40);
}

TEST(BitmapDCText, GlyphIndicesAndSyntheticBold) {
    // Text-out with glyph indices draws those glyphs of the face.
    const auto face = TzpFontService::Default().Face("Arial", false, false);
    // GlyphOf gives the face's glyph index for H. With ETO_GLYPH_INDEX, the UTF-16 unit is read as
    // that index, not as a character.
    const char16_t glyphs[] = {static_cast<char16_t>(face->GlyphOf(U'H')), 0};
    TzpTextDC byIndex;
    byIndex.DC->ExtTextOut({10, 10}, ETO_GLYPH_INDEX, nullptr, glyphs, {});
    TzpTextDC byChar;
    byChar.DC->ExtTextOut({10, 10}, 0, nullptr, u"H", {});
    // The same glyph drawn at the same point must give identical images.
    EXPECT_EQ(byIndex.Done(), byChar.Done());
    // An index beyond the program's glyphs draws nothing.
    TzpTextDC beyond;
    // Five past the face's last glyph index.
    const char16_t missing[] = {static_cast<char16_t>(face->Metrics().GlyphCount + 5), 0};
    beyond.DC->ExtTextOut({10, 10}, ETO_GLYPH_INDEX, nullptr, missing, {});
    EXPECT_EQ(CountInk(beyond.Done(), QRect(0, 0, 240, 160)), 0);

    // A program with no bold face is emboldened when bold is asked for.
    const std::vector<std::uint8_t> program = LiberationMonoProgram();
    ASSERT_FALSE(program.empty()) << "install fonts-liberation";
    const auto registration = TzpFontService::Default().Register(program, "TolvaneRegularOnly");
    ASSERT_NE(registration, nullptr);
    int ink[2] = {0, 0};
    // The same text at weights 400 and 700. The program has only a regular face, so the bold ink
    // must come from emboldening.
    for (const int bold : {0, 1}) {
        TzpTextDC t(u"TolvaneRegularOnly", -40);
        TzpLogFont font = t.DC->State().Font;
        font.Weight = bold ? 700 : 400;
        t.DC->SetFont(font);
        t.DC->ExtTextOut({10, 10}, 0, nullptr, u"lll", {});
        ink[bold] = Count(t.Done(), QRect(0, 0, 240, 160), IsDark);
    }
    // Emboldening must add more than a tenth to the count of dark pixels.
    EXPECT_GT(ink[1], ink[0] * 11 / 10);
}

TEST(BitmapDCText, SharedSizedFontsOutliveThePagesAndEndedRegistrations) {
    // Each page is drawn by its own device context, sharing one cache, as a
    // writer draws the pages of a conversion; each is compared with the same
    // page drawn by a context with a cache of its own.
    TzpSizedFontCache cache;
    // Each call builds and ends a whole device context, so only the shared cache carries anything
    // from one page to the next.
    const auto page = [&cache](const char16_t* face, bool shared) {
        TzpTextDC t(face, -40);
        if (shared) t.DC->UseSizedFontCache(cache);
        t.DC->ExtTextOut({10, 10}, 0, nullptr, u"iiiiii", {});
        return t.Done();
    };
    const std::vector<std::uint8_t> program = LiberationMonoProgram();
    ASSERT_FALSE(program.empty()) << "install fonts-liberation";
    auto registration = TzpFontService::Default().Register(program, "TolvaneCachedPages");
    ASSERT_NE(registration, nullptr);
    // The weak pointer watches the registered face without holding it, showing when the last
    // holder lets go.
    const std::weak_ptr<const TzpFontFace> registered = TzpFontService::Default().Face("TolvaneCachedPages", false, false);

    const QImage first = page(u"TolvaneCachedPages", true);
    EXPECT_EQ(cache.Size(), 1u);  // kept after its device context went
    EXPECT_EQ(page(u"TolvaneCachedPages", true), first);
    EXPECT_EQ(cache.Size(), 1u);  // the next page found it
    EXPECT_EQ(page(u"TolvaneCachedPages", false), first);
    EXPECT_GE(InkBounds(first).width(), 5 * 24 - 1);  // monospaced: drawn with the program

    // The registration ends between pages: the next page draws the family's
    // substitute, and the program's face goes once only the cache holds it.
    registration.reset();
    // The cache still holds the old face, yet the page is drawn with the substitute, exactly like
    // a page drawn without the cache.
    const QImage second = page(u"TolvaneCachedPages", true);
    EXPECT_EQ(second, page(u"TolvaneCachedPages", false));
    EXPECT_LT(InkBounds(second).width(), 5 * 24 - 40);
    // After the registration ends, the cache entry alone keeps the program's face alive.
    EXPECT_FALSE(registered.expired());
    const std::size_t before = cache.Size();
    // ReleaseUnheld drops the entry held by nothing else, the program's face, leaving one entry
    // fewer; the substitute's entry stays.
    cache.ReleaseUnheld();
    EXPECT_TRUE(registered.expired());
    EXPECT_EQ(cache.Size(), before - 1);
    EXPECT_EQ(page(u"TolvaneCachedPages", true), second);  // installed faces stay
    EXPECT_EQ(cache.Size(), before - 1);
}

TEST(BitmapDCText, MeasuresWithTheFontService) {
    QImage image = WhiteImage(10, 10);
    TzpBitmapDC dc(image);
    TzpLogFont font;
    font.FaceName = u"Arial";
    // An em of 2048 pixels equals Arial's 2048 font units, so extents and metrics come out
    // directly in font units, such as 2732 for "AB".
    font.Height = -2048;
    dc.SetFont(font);
    EXPECT_EQ(dc.GetTextExtent(u"AB").cx, 2732);
    const TzpTextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(m.Ascent, 1854);
    EXPECT_EQ(m.Descent, 434);
}

// ---- Images ----

// A 2×2 picture: red, green on the top row; blue, white on the bottom row.
TzpDib Picture(std::uint16_t bitCount, bool bottomUp) {
    TzpDib dib;
    dib.Width = 2;
    // A negative height marks top-down storage with row 0 first; a positive height stores the
    // bottom row first.
    dib.Height = bottomUp ? 2 : -2;
    dib.BitCount = bitCount;
    const std::uint32_t colors[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};  // 0x00RRGGBB
    // Stride() gives the byte length of one stored row for this width and bit count; rows are
    // placed at multiples of it.
    const std::size_t stride = dib.Stride();
    dib.Bits.assign(stride * 2, 0);
    // Formats of 8 bits or fewer store palette indices, so the four colours go into the palette
    // and each pixel holds its index.
    if (bitCount <= 8) dib.Palette.assign(colors, colors + 4);
    for (int row = 0; row < 2; ++row) {
        // Bottom-up storage puts picture row 0 in the second stored row.
        const int stored = bottomUp ? 1 - row : row;
        std::uint8_t* out = dib.Bits.data() + stored * stride;
        for (int x = 0; x < 2; ++x) {
            const int index = row * 2 + x;
            const std::uint32_t c = colors[index];
            switch (bitCount) {
                // At one bit only bit 0 of the index fits, so indices 0, 1, 2, 3 become 0, 1, 0, 1
                // and the lower row repeats the upper one. The left pixel is the high bit.
                case 1: out[0] |= static_cast<std::uint8_t>((index & 1) << (7 - x)); break;
                // Two 4-bit pixels per byte, with the left one in the high nibble.
                case 4: out[0] |= static_cast<std::uint8_t>(index << (x == 0 ? 4 : 0)); break;
                case 8: out[x] = static_cast<std::uint8_t>(index); break;
                default: {
                    // At 24 and 32 bits each pixel is stored blue, green, red; the fourth byte of
                    // a 32-bit pixel stays 0.
                    const int bytes = bitCount / 8;
                    out[x * bytes] = c & 0xFF;
                    out[x * bytes + 1] = (c >> 8) & 0xFF;
                    out[x * bytes + 2] = (c >> 16) & 0xFF;
                    break;
                }
            }
        }
    }
    if (bitCount == 1) {  // two colours: the rows hold indices 0,1 / 0,1
        // Two entries match the only indices a 1-bit pixel can hold: 0 is red and 1 is green.
        dib.Palette = {0xFF0000, 0x00FF00};
    }
    return dib;
}

TEST(BitmapDCImage, CopiesPixelsExactlyInEveryFormat) {
    for (const std::uint16_t bits : {1, 4, 8, 24, 32}) {
        for (const bool bottomUp : {true, false}) {
            QImage image = WhiteImage(20, 20);
            {
                TzpBitmapDC dc(image);
                // The destination 5..7 by 5..7 is 2x2 pixels, one per source pixel, so each colour
                // lands without scaling.
                dc.StretchDIBits({5, 5, 7, 7}, {0, 0, 2, 2}, Picture(bits, bottomUp), SRCCOPY);
            }
            SCOPED_TRACE(testing::Message() << bits << " bpp, bottom-up " << bottomUp);
            EXPECT_EQ(At(image, 5, 5), kRed);
            EXPECT_EQ(At(image, 6, 5), kGreen);
            // The 1-bit picture's lower row repeats red and green.
            EXPECT_EQ(At(image, 5, 6), bits == 1 ? kRed : kBlue);
            EXPECT_EQ(At(image, 6, 6), bits == 1 ? kGreen : kWhite);
            EXPECT_EQ(At(image, 4, 5), kWhite);
            EXPECT_EQ(At(image, 7, 7), kWhite);
        }
    }
}

TEST(BitmapDCImage, StretchesPicksAndMirrors) {
    QImage image = WhiteImage(40, 40);
    {
        TzpBitmapDC dc(image);
        dc.StretchDIBits({0, 0, 20, 20}, {0, 0, 2, 2}, Picture(24, true), SRCCOPY);      // 10× each pixel
        dc.StretchDIBits({20, 0, 30, 10}, {1, 1, 2, 2}, Picture(24, true), SRCCOPY);     // the white pixel only
        // A left of 40 and a right of 20 reverse the horizontal span, so the picture's columns
        // come out swapped while rows keep their order.
        dc.StretchDIBits({40, 20, 20, 40}, {0, 0, 2, 2}, Picture(24, true), SRCCOPY);    // mirrored
    }
    EXPECT_EQ(At(image, 2, 2), kRed);
    EXPECT_EQ(At(image, 17, 2), kGreen);
    EXPECT_EQ(At(image, 2, 17), kBlue);
    EXPECT_EQ(At(image, 17, 17), kWhite);
    // Each source pixel becomes exactly a 10x10 block: 100 pure red pixels for the top-left one,
    // with no blending at the edges.
    EXPECT_EQ(Count(image, QRect(0, 0, 10, 10), [](QRgb p) { return p == qRgb(255, 0, 0); }), 100);
    EXPECT_EQ(At(image, 25, 5), kWhite);
    EXPECT_EQ(At(image, 22, 22), kGreen);  // left and right swapped
    EXPECT_EQ(At(image, 37, 22), kRed);
}

TEST(BitmapDCImage, RasterOperationsCombineSourceAndDestination) {
    const QRgb d = qRgb(0xF0, 0x0F, 0x55);
    const QRgb s = qRgb(0xCC, 0x33, 0x0F);
    const QRgb brush = qRgb(0x12, 0x34, 0x56);
    struct Case {
        const char* Name;
        std::uint32_t Rop;
        QRgb Expected;
    };
    const auto rgb = [](std::uint32_t v) { return qRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); };
    // Expected colours apply each operation's bitwise formula to the 24-bit values; ~ also sets
    // the top byte, which rgb() drops.
    const std::uint32_t dv = d & 0xFFFFFF, sv = s & 0xFFFFFF, pv = brush & 0xFFFFFF;
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, rgb(sv)},
        {"SRCAND", SRCAND, rgb(sv & dv)},
        {"SRCPAINT", SRCPAINT, rgb(sv | dv)},
        {"SRCINVERT", SRCINVERT, rgb(sv ^ dv)},
        {"NOTSRCCOPY", NOTSRCCOPY, rgb(~sv)},
        {"SRCERASE", SRCERASE, rgb(sv & ~dv)},
        {"NOTSRCERASE", NOTSRCERASE, rgb(~(sv | dv))},
        {"MERGEPAINT", MERGEPAINT, rgb(~sv | dv)},
        {"BLACKNESS", BLACKNESS, rgb(0)},
        {"WHITENESS", WHITENESS, rgb(0xFFFFFF)},
        {"DSTINVERT", DSTINVERT, rgb(~dv)},
        {"PATCOPY", PATCOPY, rgb(pv)},
        {"PATINVERT", 0x005A0049, rgb(pv ^ dv)},
    };
    TzpDib dib;
    dib.Width = 1;
    dib.Height = 1;
    // The single source pixel s, stored blue first, then green, red and one byte of padding.
    dib.Bits = {static_cast<std::uint8_t>(qBlue(s)), static_cast<std::uint8_t>(qGreen(s)),
                static_cast<std::uint8_t>(qRed(s)), 0};
    for (const Case& c : cases) {
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(d);
        {
            TzpBitmapDC dc(image);
            dc.SetBrush(Brush(RGBColor(0x12, 0x34, 0x56)));
            // The 1x1 source is stretched over pixels 2..9. PATCOPY and PATINVERT combine the
            // selected brush instead of the source.
            dc.StretchDIBits({2, 2, 10, 10}, {0, 0, 1, 1}, dib, c.Rop);
        }
        // Only the low 24 bits are compared, since RGB32 pixels read back with an alpha of FF.
        EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, c.Expected & 0xFFFFFF) << c.Name;
        EXPECT_EQ(image.pixel(9, 9) & 0xFFFFFF, c.Expected & 0xFFFFFF) << c.Name;
        // Pixels outside the destination keep d entirely, alpha included.
        EXPECT_EQ(image.pixel(1, 1), d) << c.Name;
        EXPECT_EQ(image.pixel(10, 10), d) << c.Name;
    }
}

TEST(BitmapDCImage, HostileBitmapsDrawNothingAndDoNotCrash) {
    std::vector<TzpDib> bad(5);
    bad[0].Width = 4;  // bits far too short: what is there draws, the rest is black
    bad[0].Height = 4;
    bad[0].Bits = {255, 255, 255};
    bad[1].Width = 2;
    bad[1].Height = 2;
    // A bit count of 7 matches none of the formats Picture writes; the check below requires it to
    // draw nothing.
    bad[1].BitCount = 7;
    bad[1].Bits.assign(64, 0);
    bad[2].Width = std::numeric_limits<std::int32_t>::max();  // rows far beyond the bits
    bad[2].Height = std::numeric_limits<std::int32_t>::max();
    bad[2].BitCount = 32;
    bad[2].Bits.assign(64, 0xFF);
    bad[3].Width = 2;
    bad[3].Height = std::numeric_limits<std::int32_t>::min();
    bad[4].Width = 2;  // palette indices beyond the palette
    bad[4].Height = 1;
    bad[4].BitCount = 8;
    bad[4].Bits = {200, 201, 0, 0};
    for (std::size_t i = 0; i < bad.size(); ++i) {
        QImage image = WhiteImage(20, 20);
        {
            TzpBitmapDC dc(image);
            // Each bitmap is drawn three times, copying, XORing and taking a 4x4 corner, so every
            // path meets the same bad input.
            dc.StretchDIBits({0, 0, 20, 20}, {0, 0, bad[i].Width, 4}, bad[i], SRCCOPY);
            dc.StretchDIBits({0, 0, 20, 20}, {0, 0, bad[i].Width, 4}, bad[i], SRCINVERT);
            dc.StretchDIBits({0, 0, 20, 20}, {0, 0, 4, 4}, bad[i], SRCCOPY);  // a corner of a huge bitmap
        }
        // The bit count of 7 and the height of INT32_MIN must both leave the image untouched.
        if (i == 1 || i == 3) {
            EXPECT_EQ(CountInk(image, image.rect()), 0) << i;
        }
        if (i == 2) {
            EXPECT_EQ(At(image, 10, 10), kBlack);  // the bottom rows it picks are past the bits: black
        }
    }
}

TEST(BitmapDC, DrawingGoesOnAfterFlush) {
    QImage image = WhiteImage(20, 20);
    TzpBitmapDC dc(image);
    dc.SetViewportOrg({5, 5});
    dc.FillRect({0, 0, 2, 2}, Brush(kRed));
    // Flush pushes what has been drawn so far into the image, so it can be read while the context
    // lives.
    dc.Flush();
    EXPECT_EQ(At(image, 5, 5), kRed);
    image.setPixel(0, 0, qRgb(0, 0, 255));  // someone else paints between
    dc.FillRect({4, 4, 6, 6}, Brush(kGreen));  // mapping kept
    EXPECT_EQ(At(image, 9, 9), kGreen);
    // The pixel painted outside the context survives the later fill.
    EXPECT_EQ(At(image, 0, 0), kBlue);
}

TEST(BitmapDC, DegenerateInputDoesNotCrash) {
    QImage image = WhiteImage(50, 50);
    TzpBitmapDC dc(image);
    // Coordinates near the 32-bit limits, so differences such as 2000000000 - (-2000000000)
    // overflow a 32-bit integer.
    const TzpPoint huge[] = {{-2000000000, -2000000000}, {2000000000, 5}, {5, 2000000000}};
    dc.SetBrush(Brush(kBlack));
    dc.Polygon(huge);
    dc.Polyline(huge);
    // The counts ask for 7 points while only 3 are given.
    const std::uint32_t tooMany[] = {2, 5};
    dc.PolyPolygon(huge, tooMany);
    dc.PolyPolyline(huge, tooMany);
    // Two points are too few for even one cubic segment.
    dc.PolyBezier(std::span<const TzpPoint>(huge, 2));
    dc.Ellipse({0, 0, 0, 0});
    dc.Arc({10, 10, 10, 40}, {0, 0}, {0, 0});
    // An infinite matrix entry, then an all-zero matrix, must not stop the context; MWT_IDENTITY
    // resets the transform before text is drawn again.
    dc.SetWorldTransform({std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0});
    dc.FillRect({0, 0, 10, 10}, Brush(kRed));
    dc.SetWorldTransform({0, 0, 0, 0, 0, 0});
    dc.ExtTextOut({0, 0}, 0, nullptr, u"text", {});
    dc.ModifyWorldTransform({}, MWT_IDENTITY);
    TzpLogFont font;
    // One above the minimum, so negating it still fits in 32 bits.
    font.Height = std::numeric_limits<std::int32_t>::min() + 1;
    dc.SetFont(font);
    dc.ExtTextOut({0, 0}, 0, nullptr, u"text", {});
    EXPECT_EQ(At(image, 5, 5), kBlack);  // only the first polygon drew here
}

}  // namespace
}  // namespace tolvane
