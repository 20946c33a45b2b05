// Shadings and patterns painted through RenderPage, on a bitmap and through
// a recorded metafile: sh over the clip, shading and tiling patterns as
// fills, meshes, and the limits against hostile shadings and patterns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using test::PixelAt;

// The page's resources: shadings, patterns and a pattern colour space.
const std::string kResources =
    "/MediaBox [0 0 200 200] /Resources << /Shading << /Ax 10 0 R /Rd 11 0 R /Fn 16 0 R /Tri 17 0 R >> "
    "/Pattern << /P0 12 0 R /T1 13 0 R /U1 14 0 R /Self 15 0 R >> /ColorSpace << /CsU [/Pattern /DeviceRGB] >> >>";

std::map<int, std::string> Objects() {
    return {
        {10, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Extend [true true] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
        {11, "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 50] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> >>"},
        {12, "<< /PatternType 2 /Shading 10 0 R >>"},
        {16, "<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [200 0 0 200 0 0] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> >>"},
    };
}

struct TzpRendered {
    QImage Direct, Recorded;
    std::string Error;
};

// The page with the content and the extra objects (streams given as
// dictionary and data), drawn both ways.
TzpRendered Render(const std::string& content, const std::map<int, std::pair<std::string, std::string>>& streams = {}) {
    test::PdfBuilder b = test::OnePageBuilder(kResources + " /Contents 4 0 R");
    b.Stream(4, "", content);
    for (const auto& [n, body] : Objects()) b.Object(n, body);
    for (const auto& [n, stream] : streams) b.Stream(n, stream.first, stream.second);
    const auto document = test::LoadPdf(b.Build());
    TzpRendered out;
    out.Direct = test::RenderImage(*document, 1, &out.Error);
    out.Recorded = test::RenderThroughMetafile(*document, 1);
    return out;
}

// True when the colour is within tolerance of (r, g, b).
::testing::AssertionResult Near(QRgb c, int r, int g, int b, int tolerance = 12) {
    if (std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
        std::abs(qBlue(c) - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << qRed(c) << "," << qGreen(c) << "," << qBlue(c) << " want " << r
                                         << "," << g << "," << b;
}

// Checks a pixel (points from the top-left) on both pictures.
void ExpectColor(const TzpRendered& page, double x, double y, int r, int g, int b) {
    EXPECT_TRUE(Near(PixelAt(page.Direct, x, y), r, g, b)) << "direct at " << x << "," << y;
    EXPECT_TRUE(Near(PixelAt(page.Recorded, x, y), r, g, b)) << "recorded at " << x << "," << y;
}

TEST(ShadingRender, AxialShadingFillsTheClip) {
    const TzpRendered page = Render("q 0 0 200 100 re W n /Ax sh Q");
    EXPECT_EQ(page.Error, "");
    ExpectColor(page, 2, 150, 252, 0, 3);
    ExpectColor(page, 100, 150, 128, 0, 128);
    ExpectColor(page, 198, 150, 3, 0, 252);
    ExpectColor(page, 100, 50, 255, 255, 255);  // outside the clip
}

TEST(ShadingRender, RadialShadingWithoutExtendStopsAtItsCircle) {
    const TzpRendered page = Render("/Rd sh");
    ExpectColor(page, 100, 100, 255, 0, 0);
    ExpectColor(page, 100, 100 - 45, 26, 230, 0);
    ExpectColor(page, 100, 100 - 70, 255, 255, 255);
    ExpectColor(page, 20, 20, 255, 255, 255);
}

TEST(ShadingRender, FunctionBasedShadingMapsItsDomain) {
    const TzpRendered page = Render("/Fn sh");
    ExpectColor(page, 2, 100, 3, 3, 3);
    ExpectColor(page, 100, 100, 128, 128, 128);
    ExpectColor(page, 198, 100, 252, 252, 252);
}

TEST(ShadingRender, ShadingPatternFillsTheShapeInPageSpace) {
    // The same fill, once in the page's space and once under a transform:
    // the pattern stays where the page's default space puts it.
    for (const char* content : {"/Pattern cs /P0 scn 50 50 100 100 re f",
                                "q 0.5 0 0 0.5 0 0 cm /Pattern cs /P0 scn 100 100 200 200 re f Q"}) {
        SCOPED_TRACE(content);
        const TzpRendered page = Render(content);
        EXPECT_EQ(page.Error, "");
        ExpectColor(page, 56, 100, 184, 0, 71);
        ExpectColor(page, 144, 100, 71, 0, 184);
        ExpectColor(page, 25, 100, 255, 255, 255);
        ExpectColor(page, 100, 25, 255, 255, 255);
    }
}

TEST(ShadingRender, StrokeWithAShadingPatternPaintsTheStrokeOutline) {
    const TzpRendered page = Render("/Pattern CS /P0 SCN 10 w 50 100 m 150 100 l S");
    EXPECT_EQ(page.Error, "");
    ExpectColor(page, 56, 100, 184, 0, 71);
    ExpectColor(page, 144, 101, 71, 0, 184);
    ExpectColor(page, 100, 90, 255, 255, 255);  // beyond half the width
    ExpectColor(page, 160, 100, 255, 255, 255);  // beyond the flat cap
}

TEST(ShadingRender, PatternColourGoesBackWithTheGraphicsState) {
    const TzpRendered page = Render("0 1 0 rg q /Pattern cs /P0 scn Q 0 0 20 20 re f");
    ExpectColor(page, 10, 190, 0, 255, 0);
}

const std::string kCell = "1 0 0 rg 0 0 10 10 re f";

TEST(ShadingRender, ColouredTilingPatternRepeatsItsCell) {
    const TzpRendered page =
        Render("/Pattern cs /T1 scn 0 0 100 100 re f",
               {{13, {"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >>",
                      kCell}}});
    EXPECT_EQ(page.Error, "");
    ExpectColor(page, 5, 195, 255, 0, 0);
    ExpectColor(page, 45, 155, 255, 0, 0);
    ExpectColor(page, 15, 195, 255, 255, 255);
    ExpectColor(page, 5, 185, 255, 255, 255);
    ExpectColor(page, 125, 195, 255, 255, 255);  // beyond the shape
}

TEST(ShadingRender, UncolouredTilingPatternTakesTheGivenColour) {
    const TzpRendered page =
        Render("/CsU cs 0 0 1 /U1 scn 0 0 100 100 re f",
               {{14, {"/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >>",
                      kCell}}});
    ExpectColor(page, 5, 195, 0, 0, 255);
    ExpectColor(page, 15, 195, 255, 255, 255);
}

TEST(ShadingRender, TriangleMeshInterpolatesItsCorners) {
    // Flag, x, y and r g b, one byte each.
    const std::string data("\x00\x00\x00\xFF\x00\x00"
                           "\x00\xC8\x00\x00\xFF\x00"
                           "\x00\x00\xC8\x00\x00\xFF",
                           18);
    const TzpRendered page = Render(
        "/Tri sh", {{17, {"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                          "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]",
                          data}}});
    EXPECT_EQ(page.Error, "");
    ExpectColor(page, 3, 197, 250, 3, 3);
    ExpectColor(page, 50, 150, 128, 64, 64);
    ExpectColor(page, 150, 50, 255, 255, 255);
}

TEST(ShadingRender, MeshBeyondItsLimitEndsThePage) {
    // A million Coons patches (all zero bits) would make 2 million triangles.
    const TzpRendered page = Render(
        "/Tri sh", {{17, {"/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 1 /BitsPerComponent 1 "
                          "/BitsPerFlag 2 /Decode [0 1 0 1 0 1 0 1 0 1] /Filter /FlateDecode",
                          test::Deflate(std::string(5'500'000, '\0'))}}});
    EXPECT_EQ(page.Error, "Limit exceeded: triangles of a mesh shading (limit 1000000)");
}

TEST(ShadingRender, TooManyCellsAreDrawnAsAnImageOfOneCell) {
    // At a 0.07-point step (4 million cells over the square) one cell's
    // pixels are repeated; at a thousandth of a point the page still ends.
    const std::string square = "/Pattern cs /T1 scn 0 0 20 20 re f";
    const auto pattern = [](const char* step) {
        return std::map<int, std::pair<std::string, std::string>>{
            {13, {std::string("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 ") +
                      "/Resources << >> /Matrix [" + step + " 0 0 " + step + " 0 0]",
                  "0 0 1 rg 0 0 0.5 1 re f"}}};
    };
    const TzpRendered fine = Render("/Pattern cs /T1 scn 0 0 100 100 re f", pattern("0.07"));
    EXPECT_EQ(fine.Error, "");
    // Half of each cell is blue: about half the pixels of the square are.
    for (const QImage& picture : {fine.Direct, fine.Recorded}) {
        const int inked = test::InkedPixels(picture, 10, 110, 90, 190);
        const int all = test::InkedPixels(picture, 0, 0, 200, 200);
        EXPECT_GT(inked, 2500);
        EXPECT_LT(inked, 8500);
        EXPECT_LT(all, 16000);  // nothing beyond the square
    }
    const TzpRendered tiny = Render(square, pattern("0.001"));
    EXPECT_EQ(tiny.Error, "");
}

TEST(ShadingRender, PatternThatPaintsItselfIsDrawnOnce) {
    const TzpRendered page = Render(
        "/Pattern cs /Self scn 0 0 100 100 re f",
        {{15, {"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
               "/Resources << /Pattern << /Self 15 0 R >> >>",
               "/Pattern cs /Self scn 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f"}}});
    EXPECT_EQ(page.Error, "");
    ExpectColor(page, 15, 185, 0, 0, 255);
}

}  // namespace
}  // namespace tolvane
