// Paths, painting and clipping as pixels: where strokes and fills land on a
// 96-dpi canvas, fill rules, the quirks of h and of clip requests, dashes,
// opacity, and the same pictures recorded as a metafile.
#include <gtest/gtest.h>

#include <string>

#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using test::InkedPixels;
using test::IsDark;
using test::IsWhite;
using test::OnePage;
using test::PixelAt;
using test::RenderImage;
using test::RenderThroughMetafile;

QImage Render(const std::string& content, const std::string& page = "/MediaBox [0 0 612 792]",
              const std::map<int, std::string>& objects = {}) {
    auto doc = OnePage(content, page, objects);
    return RenderImage(*doc);
}

// Pixels whose colours differ by more than `tolerance` in some channel.
int DifferentPixels(const QImage& a, const QImage& b, int tolerance = 8) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

TEST(ContentPaths, StrokesLandInPagePointsFromTheTop) {
    // 10 20 m 30 40 l: from (10, 772) to (30, 752) points on a 792-point page.
    const QImage image = Render("4 w 10 20 m 30 40 l S");
    EXPECT_TRUE(IsDark(PixelAt(image, 20, 762)));
    EXPECT_TRUE(IsDark(PixelAt(image, 12, 770)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 20, 772)));
    EXPECT_TRUE(IsWhite(PixelAt(image, 20, 30)));
    EXPECT_EQ(InkedPixels(image, 0, 0, 612, 740), 0);
    EXPECT_EQ(InkedPixels(image, 40, 0, 612, 792), 0);
}

TEST(ContentPaths, FillRules) {
    // Two squares, the inner one drawn the same way round: nonzero fills
    // the middle, even-odd leaves a hole.
    const std::string squares = "100 100 m 300 100 l 300 300 l 100 300 l h 150 150 m 250 150 l 250 250 l 150 250 l h ";
    const QImage nonzero = Render(squares + "f");
    const QImage evenOdd = Render(squares + "f*");
    EXPECT_TRUE(IsDark(PixelAt(nonzero, 200, 592)));
    EXPECT_TRUE(IsWhite(PixelAt(evenOdd, 200, 592)));
    EXPECT_TRUE(IsDark(PixelAt(evenOdd, 120, 592)));
    // f after an f* uses the nonzero rule again.
    const QImage again = Render("0 0 1 1 re f* " + squares + "f");
    EXPECT_TRUE(IsDark(PixelAt(again, 200, 592)));
}

TEST(ContentPaths, EquivalentPathsDrawTheSame) {
    struct Pair {
        const char* A;
        const char* B;
    };
    const Pair pairs[] = {
        {"50 50 100 -20 re f", "50 30 100 20 re f"},
        {"150 50 -100 20 re f", "50 50 100 20 re f"},
        {"50 50 100 20 re f", "50 50 m 150 50 l 150 70 l 50 70 l h f"},
        {"100 100 m 100 300 200 300 v 300 100 l f", "100 100 m 100 100 100 300 200 300 c 300 100 l f"},
        {"100 100 m 100 300 200 300 y 300 100 l f", "100 100 m 100 300 200 300 200 300 c 300 100 l f"},
        {"3 w 100 100 m 200 100 l 200 200 l s", "3 w 100 100 m 200 100 l 200 200 l h S"},
        {"3 w 1 0 0 RG 0 0 1 rg 100 100 m 200 100 l 200 200 l b",
         "3 w 1 0 0 RG 0 0 1 rg 100 100 m 200 100 l 200 200 l h B"},
    };
    for (const Pair& p : pairs) {
        const QImage a = Render(p.A), b = Render(p.B);
        EXPECT_GT(InkedPixels(a), 100) << p.A;
        EXPECT_EQ(DifferentPixels(a, b), 0) << p.A << " | " << p.B;
    }
}

TEST(ContentPaths, CloseKeepsTheCurrentPointAndStrokeOnlyOperatorsDoNotClose) {
    // After h the next l starts at the point before the close.
    const QImage image = Render("4 w 100 100 m 200 100 l 200 200 l h 100 200 l S");
    EXPECT_FALSE(IsWhite(PixelAt(image, 150, 592)));  // (200,200) to (100,200)
    EXPECT_TRUE(IsWhite(PixelAt(image, 100, 642)));   // no edge from (100,100) up
    EXPECT_FALSE(IsWhite(PixelAt(image, 150, 642)));  // the closing diagonal
    const QImage open = Render("4 w 100 100 m 200 100 l 200 200 l S");
    EXPECT_TRUE(IsWhite(PixelAt(open, 150, 642)));
    const QImage closed = Render("4 w 100 100 m 200 100 l 200 200 l s");
    EXPECT_FALSE(IsWhite(PixelAt(closed, 150, 642)));
}

TEST(ContentPaths, ClipRequestsWaitForN) {
    const std::string everything = " 0 0 612 792 re f";
    struct Case {
        std::string Content;
        int InsideSquare;   // inked pixels expected inside 0..100 (0: none, 1: some)
        bool OutsideInked;  // anything outside the square
    };
    const Case cases[] = {
        {"0 0 100 100 re W n" + everything, 1, false},
        {"0 0 100 100 re W* n" + everything, 1, false},
        // Painting between W and n does not clip; the request waits for n,
        // which clips with whatever path it gets.
        {"0 0 100 100 re W f 300 300 10 10 re n" + everything, 1, true},
        {"q 0 0 100 100 re W n Q" + everything, 1, true},
        {"BT 0 0 100 100 re W n ET" + everything, 1, true},
        {"0 0 100 100 re W n 500 500 10 10 re W n" + everything, 0, false},
    };
    for (const Case& c : cases) {
        const QImage image = Render(c.Content);
        EXPECT_EQ(InkedPixels(image, 2, 694, 98, 790) > 0, c.InsideSquare > 0) << c.Content;
        EXPECT_EQ(InkedPixels(image, 120, 0, 612, 660) > 0, c.OutsideInked) << c.Content;
    }
    // The clip of "0 0 100 100 re W f 300 300 10 10 re n" is the small square.
    const QImage waited = Render("0 0 100 100 re W f 300 300 10 10 re n 1 0 0 rg" + everything);
    EXPECT_EQ(PixelAt(waited, 305, 487), 0xFF0000u);
    EXPECT_EQ(PixelAt(waited, 50, 742), 0x000000u);
    EXPECT_TRUE(IsWhite(PixelAt(waited, 400, 300)));
}

TEST(ContentPaths, DashesAndOpacity) {
    // [12 12] at a width of 4: 12-point dashes and gaps along a line at y = 396.
    const QImage dashed = Render("4 w [12 12] 0 d 0 396 m 612 396 l S");
    EXPECT_TRUE(IsDark(PixelAt(dashed, 6, 396)));
    EXPECT_TRUE(IsWhite(PixelAt(dashed, 18, 396)));
    EXPECT_TRUE(IsDark(PixelAt(dashed, 30, 396)));
    // A phase of half a dash shifts the pattern.
    const QImage shifted = Render("4 w [12 12] 6 d 0 396 m 612 396 l S");
    EXPECT_TRUE(IsDark(PixelAt(shifted, 3, 396)));
    EXPECT_TRUE(IsWhite(PixelAt(shifted, 12, 396)));
    EXPECT_TRUE(IsDark(PixelAt(shifted, 24, 396)));

    const std::map<int, std::string> gs{{5, "<< /ca 0.5 /CA 0.5 >>"}};
    const std::string page = "/MediaBox [0 0 612 792] /Resources << /ExtGState << /GS0 5 0 R >> >>";
    const QImage half = Render("0 0 1 rg 0 0 100 100 re f /GS0 gs 1 0 0 rg 50 50 100 100 re f", page, gs);
    const QRgb over = PixelAt(half, 75, 717), alone = PixelAt(half, 125, 667);
    EXPECT_NEAR(qRed(alone), 255, 2);
    EXPECT_NEAR(qGreen(alone), 128, 3);
    EXPECT_NEAR(qRed(over), 128, 3);  // half red over blue
    EXPECT_NEAR(qBlue(over), 128, 3);
}

TEST(ContentPaths, MetafileRecordingMatchesDirectDrawing) {
    const std::string content =
        "q 1 0 0 rg 0.5 0 0 0.5 50 50 cm 0 0 400 400 re f Q "
        "q 3 w 0 0 1 RG 1 j 100 500 m 300 700 400 400 500 600 c S Q "
        "q 200 200 200 200 re W n 0 0.5 0 rg 150 150 m 450 150 l 300 450 l f Q "
        "[12 6] 0 d 2 w 0 0 m 612 792 l S";
    auto doc = OnePage(content);
    const QImage direct = RenderImage(*doc);
    const QImage played = RenderThroughMetafile(*doc);
    ASSERT_EQ(direct.size(), QSize(816, 1056));
    EXPECT_GT(InkedPixels(direct), 20000);
    // Edges may differ by their anti-aliasing; the pictures agree elsewhere.
    EXPECT_LT(DifferentPixels(direct, played, 40), direct.width() * direct.height() / 200);
}

}  // namespace
}  // namespace tolvane
