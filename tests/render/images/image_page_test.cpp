// Images on whole pages: Do places them by the full transformation (first
// row at the top of the transformed unit square) on the bitmap and through
// the recorded metafile, stencil masks take the fill colour, the fill
// opacity applies, and an image that cannot be decoded does not end the page.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/gdi/zpBitmapDC.h"
#include "platform/vcl/zpJPEGCodec.h"
#include "render/content/zpContentImages.h"
#include "render/content/zpPageRun.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using namespace std::string_literals;
using test::PixelAt;

// 2 x 2 RGB samples: red, green / blue, yellow.
const std::string kQuadrantSamples = "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00"s;

std::string QuadrantJpeg() {
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, y < 8 ? (x < 8 ? 0xFFFF0000 : 0xFF00FF00) : (x < 8 ? 0xFF0000FF : 0xFFFFFF00));
    const Bytes jpeg = EncodeJpeg(image, 95, false);
    return std::string(jpeg.begin(), jpeg.end());
}

// A Letter page whose resources name image 5 /Im1 (further streams by number).
std::unique_ptr<TzpPDFDocument> ImagePage(const std::string& content, const std::string& imageDict,
                                          const std::string& imageData,
                                          const std::vector<std::pair<int, std::pair<std::string, std::string>>>& more = {},
                                          const std::string& extraResources = "") {
    test::PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> " +
                                              extraResources + " >>");
    b.Stream(4, "", content);
    b.Stream(5, "/Type /XObject /Subtype /Image " + imageDict, imageData);
    for (const auto& [number, stream] : more) b.Stream(number, stream.first, stream.second);
    return test::LoadPdf(b.Build());
}

bool Near(QRgb a, QRgb b, int tolerance = 48) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct PageCase {
    const char* Name;
    double A, B, C, D, E, F;  // the cm operands
};

class ImageOnPage : public testing::TestWithParam<PageCase> {};

TEST_P(ImageOnPage, QuadrantsLandWhereTheTransformPutsThem) {
    const PageCase& c = GetParam();
    char cm[160];
    std::snprintf(cm, sizeof cm, "q %g %g %g %g %g %g cm /Im1 Do Q", c.A, c.B, c.C, c.D, c.E, c.F);
    // The image point (u, v), v down from the first row, in points from the
    // page's top-left corner.
    auto at = [&](const QImage& page, double u, double v) {
        const double py = 1 - v;
        return PixelAt(page, c.A * u + c.C * py + c.E, 792 - (c.B * u + c.D * py + c.F));
    };
    const std::string raw = "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB";
    const std::string dct = "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode";
    for (const auto& [dict, data] : {std::pair{raw, kQuadrantSamples}, std::pair{dct, QuadrantJpeg()}}) {
        const auto document = ImagePage(cm, dict, data);
        ASSERT_NE(document, nullptr);
        for (const QImage& page : {test::RenderImage(*document), test::RenderThroughMetafile(*document)}) {
            EXPECT_TRUE(Near(at(page, 0.25, 0.25), qRgb(255, 0, 0))) << dict;
            EXPECT_TRUE(Near(at(page, 0.75, 0.25), qRgb(0, 255, 0))) << dict;
            EXPECT_TRUE(Near(at(page, 0.25, 0.75), qRgb(0, 0, 255))) << dict;
            EXPECT_TRUE(Near(at(page, 0.75, 0.75), qRgb(255, 255, 0))) << dict;
            EXPECT_TRUE(test::IsWhite(at(page, -0.1, 0.5)));
            EXPECT_TRUE(test::IsWhite(at(page, 0.5, 1.1)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ImagePages, ImageOnPage,
                         testing::Values(PageCase{"upright", 100, 0, 0, 50, 72, 72},
                                         PageCase{"mirrored", -100, 0, 0, 50, 300, 72},
                                         PageCase{"upside_down", 100, 0, 0, -50, 72, 400},
                                         PageCase{"turned_90", 0, 100, -80, 0, 300, 300},
                                         PageCase{"turned_45", 70.71, 70.71, -70.71, 70.71, 300, 300},
                                         PageCase{"skewed", 100, 0, 60, 80, 100, 300}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageOnPageSpec, UprightImageCoversItsRectangle) {
    // 100 x 50 at x 72, y 72 on a 792-point page: x 72..172, y 670..720 from the top.
    const auto document = ImagePage("q 100 0 0 50 72 72 cm /Im1 Do Q",
                                    "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x00"s);
    const QImage page = test::RenderImage(*document);
    EXPECT_TRUE(test::IsDark(PixelAt(page, 73, 671)));
    EXPECT_TRUE(test::IsDark(PixelAt(page, 171, 719)));
    EXPECT_TRUE(test::IsWhite(PixelAt(page, 70, 695)));
    EXPECT_TRUE(test::IsWhite(PixelAt(page, 174, 695)));
    EXPECT_TRUE(test::IsWhite(PixelAt(page, 120, 667)));
    EXPECT_TRUE(test::IsWhite(PixelAt(page, 120, 722)));
}

TEST(ImageOnPageStencil, PaintsTheFillColourAndLeavesTheRestAlone) {
    // 8 x 2 mask, 1 bit: the left half of each row painted (0 bits).
    const std::string content = "0 0 1 rg 50 50 300 300 re f 1 0 0 rg q 200 0 0 100 100 100 cm /Im1 Do Q";
    const auto document = ImagePage(content, "/Width 8 /Height 2 /ImageMask true", "\x0F\x0F"s);
    for (const QImage& page : {test::RenderImage(*document), test::RenderThroughMetafile(*document)}) {
        EXPECT_EQ(PixelAt(page, 150, 792 - 150), 0xFF0000u);  // painted half
        EXPECT_EQ(PixelAt(page, 250, 792 - 150), 0x0000FFu);  // the blue below shows
        EXPECT_EQ(PixelAt(page, 75, 792 - 150), 0x0000FFu);
    }
}

TEST(ImageOnPageOpacity, FillOpacityAppliesToImages) {
    // q resets the opacities, so gs comes inside it.
    const std::string content = "q /GS1 gs 100 0 0 100 100 100 cm /Im1 Do Q";
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> /ExtGState << /GS1 6 0 R >> >>");
    b.Stream(4, "", content);
    b.Stream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x00"s);
    b.Object(6, "<< /Type /ExtGState /ca 0.5 >>");
    const auto document = test::LoadPdf(b.Build());
    const QRgb c = PixelAt(test::RenderImage(*document), 150, 792 - 150);
    EXPECT_TRUE(Near(c, qRgb(128, 128, 128), 6)) << std::hex << c;
}

TEST(ImageOnPageMasks, SoftMaskLetsTheBackgroundThrough) {
    // A black image whose soft mask is opaque on the left, clear on the right.
    const std::string content = "0 1 0 rg 50 50 300 300 re f q 200 0 0 100 100 100 cm /Im1 Do Q";
    const auto document = ImagePage(content, "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 6 0 R",
                                    "\x00\x00"s,
                                    {{6, {"/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                                          "/ColorSpace /DeviceGray",
                                          "\xFF\x00"s}}});
    for (const QImage& page : {test::RenderImage(*document), test::RenderThroughMetafile(*document)}) {
        EXPECT_TRUE(test::IsDark(PixelAt(page, 150, 792 - 150)));
        EXPECT_EQ(PixelAt(page, 250, 792 - 150), 0x00FF00u);
    }
}

TEST(ImageOnPageDamage, AnImageThatCannotBeDecodedDoesNotEndThePage) {
    const std::string content = "q 100 0 0 100 100 100 cm /Im1 Do Q 0 0 1 rg 300 300 50 50 re f";
    for (const std::string& dict : {"/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode"s,
                                    "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /JPXDecode"s,
                                    "/Width 99999 /Height 99999 /BitsPerComponent 8 /ColorSpace /DeviceRGB"s}) {
        const auto document = ImagePage(content, dict, "garbage");
        std::string error;
        const QImage page = test::RenderImage(*document, 1, &error);
        EXPECT_EQ(error, "") << dict;
        EXPECT_EQ(PixelAt(page, 325, 792 - 325), 0x0000FFu) << dict;
        EXPECT_EQ(test::InkedPixels(page, 100, 792 - 200, 200, 792 - 100), 0) << dict;
    }
}

TEST(ImageInlineOnPage, InterpreterDrawsInlineImagesAndGoesOnAfterThem) {
    // Unfiltered data holding "EI" itself, then a filtered stencil in the fill colour.
    const std::string content =
        "q 100 0 0 50 72 72 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID \xFF\x00\x00" "EI\x0A Q\n"
        "EI Q 0 1 0 rg q 100 0 0 100 300 300 cm BI /IM true /W 8 /H 1 /F /AHx ID 0F> EI Q "
        "0 0 1 rg 450 450 50 50 re f"s;
    test::PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Contents 4 0 R");
    b.Stream(4, "", content);
    const auto document = test::LoadPdf(b.Build());
    for (const QImage& page : {test::RenderImage(*document), test::RenderThroughMetafile(*document)}) {
        EXPECT_EQ(PixelAt(page, 97, 792 - 97), 0xFF0000u);
        EXPECT_EQ(PixelAt(page, 147, 792 - 97), 0x45490Au);  // "EI" and a line feed are the second pixel's samples
        EXPECT_EQ(PixelAt(page, 325, 792 - 350), 0x00FF00u);  // the stencil's painted (0) half
        EXPECT_TRUE(test::IsWhite(PixelAt(page, 375, 792 - 350)));
        EXPECT_EQ(PixelAt(page, 475, 792 - 475), 0x0000FFu);  // content after the images
    }
}

TEST(ImageInlineOnPage, PaintsTheImageAndTellsWhereItEnds) {
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /ColorSpace << /CS0 5 0 R >> >>");
    b.Stream(4, "", "");
    b.Object(5, "[/Indexed /DeviceRGB 1 <FF0000 0000FF>]");
    const auto document = test::LoadPdf(b.Build());
    ASSERT_NE(document, nullptr);
    QImage canvas(816, 1056, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const std::string content = " /W 2 /H 1 /CS /CS0 /BPC 8 ID \x00\x01 EI Q"s;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    {
        TzpBitmapDC dc(canvas);
        TzpPageRun run(*document, dc);
        TGPGraphics& graphics = run.Graphics();
        graphics.SetPageUnit(UnitPoint);
        // 100 0 0 50 72 72 cm on the page: the flipped matrix after the page's translation.
        const TGPMatrix world(100, 0, 0, 50, 72, 792 - 72);
        graphics.SetTransform(&world);
        const TzpPDFContentStreamParser parser;
        EXPECT_EQ(PaintInlineImage(run, parser, bytes), content.size() - 2);
        // Not an inline image: nothing taken, nothing drawn.
        const std::string junk = "] garbage";
        EXPECT_EQ(PaintInlineImage(run, parser,
                                   {reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()}),
                  0u);
    }
    EXPECT_EQ(PixelAt(canvas, 97, 792 - 97), 0xFF0000u);
    EXPECT_EQ(PixelAt(canvas, 147, 792 - 97), 0x0000FFu);
    // 100 x 50 points at 96 dpi, give or take the edge pixels.
    EXPECT_NEAR(test::InkedPixels(canvas), 133.3 * 66.7, 140);
}

}  // namespace
}  // namespace tolvane
