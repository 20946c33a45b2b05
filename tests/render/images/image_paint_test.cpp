// Painting images on the drawing surface: the first row along the top edge
// of the transformed unit square for every kind of transform, the opacity,
// stencil masks in the fill colour, masked images on bitmaps and in
// recorded metafiles, and the BMP files the surface loads.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpMetafileDC.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/vcl/zpBmpCodec.h"
#include "platform/vcl/zpJPEGCodec.h"
#include "render/images/zpImagePaint.h"

namespace tolvane {
namespace {

// Side of the square test canvas in pixels; with UnitPixel one PDF unit is one pixel, and both Map
// and World flip y against this height.
constexpr int kCanvas = 200;

// 8 x 8 pixels: red top left, green top right, blue bottom left, yellow
// bottom right (rows from the top).
QImage Quadrants() {
    // Each quadrant is 4 x 4 pixels, so the probes at 0.25 and 0.75 of the width and height fall
    // in the middle of a quadrant, away from any seam.
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, y < 4 ? (x < 4 ? 0xFFFF0000 : 0xFF00FF00) : (x < 4 ? 0xFF0000FF : 0xFFFFFF00));
    return image;
}

// Width and Height are read before the image is moved into Bitmap, because the moved-from image no
// longer holds the pixels.
TzpPDFImageItem Decoded(QImage image, bool stencil = false) {
    TzpPDFImageItem item;
    item.Kind = TzpImageKind::ikDecoded;
    item.Width = image.width();
    item.Height = image.height();
    item.Bitmap = TzpRasterImage(std::move(image));
    item.Stencil = stencil;
    return item;
}

// Quality 95 keeps the JPEG close to the quadrant colours, but the codec is lossy, so the tests
// compare its pixels with Near rather than exactly.
TzpPDFImageItem Jpeg(const QImage& image) {
    TzpPDFImageItem item;
    item.Kind = TzpImageKind::ikJpeg;
    item.Width = image.width();
    item.Height = image.height();
    item.Jpeg = EncodeJpeg(image, 95, false);
    return item;
}

// A PDF transformation [a b c d e f] on a canvas of kCanvas pixels, one unit
// a pixel: the surface's world transform is the matrix in the flipped space
// followed by the page's translation.
struct Ctm {
    double a, b, c, d, e, f;
    // The device pixel where the image point (u, v) lands; v runs down from
    // the image's first row.
    void Map(double u, double v, double& x, double& y) const {
        // The image's rows run down from v = 0, while the PDF unit square runs up, so the first
        // row sits at py = 1. Upright {80, 0, 0, 60, 40, 50} at (0.25, 0.25): py = 0.75, x = 20 +
        // 40 = 60, y = 200 - (45 + 50) = 105.
        const double py = 1 - v;
        x = a * u + c * py + e;
        y = kCanvas - (b * u + d * py + f);
    }
    // Negating b and c and replacing f by kCanvas - f makes the flipped-space point (u, -py) land
    // where Map puts (u, v), so the image's unit square spans y -1..0 with its first row at -1.
    // Upright becomes (80, 0, 0, 60, 40, 150).
    TGPMatrix World() const {
        return TGPMatrix(static_cast<float>(a), static_cast<float>(-b), static_cast<float>(-c), static_cast<float>(d),
                         static_cast<float>(e), static_cast<float>(kCanvas - f));
    }
};

// Paints on a bitmap surface in pixel units and requires PaintImageItem to return Ok. The inner
// scope ends the surface and the graphics before the canvas is returned.
QImage Paint(const TzpPDFImageItem& item, const Ctm& ctm, QRgb background = 0xFFFFFFFF, TARGB fill = 0xFF000000,
             double alpha = 1.0) {
    QImage canvas(kCanvas, kCanvas, QImage::Format_RGB32);
    canvas.fill(background);
    {
        TzpBitmapDC dc(canvas);
        TGPGraphics graphics(dc);
        graphics.SetPageUnit(UnitPixel);
        const TGPMatrix world = ctm.World();
        graphics.SetTransform(&world);
        EXPECT_EQ(PaintImageItem(graphics, item, fill, alpha), Ok);
    }
    return canvas;
}

// Records the background fill and the image in a metafile and plays it back.
QImage PaintRecorded(const TzpPDFImageItem& item, const Ctm& ctm, QRgb background, TARGB fill,
                     std::set<std::uint32_t>* recordTypes = nullptr) {
    // The background is recorded into the metafile as well, so after playback it covers the white
    // canvas it is played onto.
    TzpMetafileDC recorder({kCanvas, kCanvas});
    {
        TGPGraphics graphics(recorder);
        graphics.SetPageUnit(UnitPixel);
        const TGPSolidBrush brush(background);
        graphics.FillRectangle(&brush, 0, 0, kCanvas, kCanvas);
        const TGPMatrix world = ctm.World();
        graphics.SetTransform(&world);
        EXPECT_EQ(PaintImageItem(graphics, item, fill, 1.0), Ok);
    }
    const TzpEnhMetafile metafile = recorder.Finish();
    // Only the recorded case collects record types; the callback adds each record's type to the
    // set and returns true.
    if (recordTypes) {
        EnumEnhMetafile(metafile, [&](const TzpEmfRecord& record) {
            recordTypes->insert(record.Type);
            return true;
        });
    }
    QImage canvas(kCanvas, kCanvas, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        TzpBitmapDC dc(canvas);
        // Playback covers the whole canvas rectangle, so pixels map one to one with the bitmap
        // path and the same At probes apply.
        PlayEnhMetafile(dc, metafile, {0, 0, kCanvas, kCanvas});
    }
    return canvas;
}

QRgb At(const QImage& canvas, const Ctm& ctm, double u, double v) {
    double x, y;
    ctm.Map(u, v, x, y);
    // floor picks the pixel that contains the mapped point, also for points slightly left of or
    // above zero.
    return canvas.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

// Compares only red, green and blue, ignoring alpha; the default tolerance of 48 absorbs JPEG loss
// and resampled edges.
bool Near(QRgb a, QRgb b, int tolerance = 48) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string Hex(QRgb c) {
    char text[16];
    // Alpha is masked off, so failure messages show six hex digits of colour.
    std::snprintf(text, sizeof text, "%06X", c & 0xFFFFFFu);
    return text;
}

struct PlacementCase {
    const char* Name;
    Ctm Transform;
};

class ImagePlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(ImagePlacement, FirstRowLandsOnTheTopEdgeOfTheUnitSquare) {
    const Ctm& ctm = GetParam().Transform;
    const QImage source = Quadrants();
    // Each transform is checked for both the decoded bitmap and the JPEG path; the JPEG path gets
    // the same probes, so it must also end up with the first row on top.
    for (const TzpPDFImageItem& item : {Decoded(source), Jpeg(source)}) {
        const QImage canvas = Paint(item, ctm);
        const char* kind = item.Kind == TzpImageKind::ikJpeg ? "jpeg" : "bitmap";
        struct Probe {
            double U, V;
            QRgb Expected;
        };
        // The four inside probes sit in the quadrant centres; the four outside probes lie 0.15 of
        // the side beyond each edge and must stay white.
        for (const Probe& p : {Probe{0.25, 0.25, 0xFFFF0000}, Probe{0.75, 0.25, 0xFF00FF00}, Probe{0.25, 0.75, 0xFF0000FF},
                               Probe{0.75, 0.75, 0xFFFFFF00},
                               // Outside the parallelogram nothing is drawn.
                               Probe{-0.15, 0.5, 0xFFFFFFFF}, Probe{1.15, 0.5, 0xFFFFFFFF},
                               Probe{0.5, -0.15, 0xFFFFFFFF}, Probe{0.5, 1.15, 0xFFFFFFFF}}) {
            const QRgb got = At(canvas, ctm, p.U, p.V);
            EXPECT_TRUE(Near(got, p.Expected))
                << kind << " at (" << p.U << ", " << p.V << "): " << Hex(got) << " instead of " << Hex(p.Expected);
        }
    }
}

// turned_90 at (0.25, 0.25): py = 0.75, x = -60 * 0.75 + 120 = 75, y = 200 - (80 * 0.25 + 40) =
// 140. The mirrored and turned cases keep the square on the canvas by moving e and f to the
// opposite corner.
INSTANTIATE_TEST_SUITE_P(
    ImageTransforms, ImagePlacement,
    testing::Values(PlacementCase{"upright", {80, 0, 0, 60, 40, 50}},
                    PlacementCase{"mirrored_left_right", {-80, 0, 0, 60, 120, 50}},
                    PlacementCase{"mirrored_top_bottom", {80, 0, 0, -60, 40, 110}},
                    PlacementCase{"turned_90", {0, 80, -60, 0, 120, 40}},
                    PlacementCase{"turned_180", {-80, 0, 0, -60, 120, 110}},
                    PlacementCase{"turned_270", {0, -80, 60, 0, 40, 140}},
                    PlacementCase{"turned_30", {69.28, 40, -30, 51.96, 80, 30}},
                    PlacementCase{"turned_135_mirrored", {-56.57, 56.57, 42.43, 42.43, 120, 40}},
                    PlacementCase{"skewed", {80, 0, 40, 60, 30, 50}},
                    PlacementCase{"skewed_vertically", {80, 30, 0, 60, 40, 40}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Both transforms make the image 160 pixels wide (sqrt(138.56^2 + 80^2) = 160), so u = 0.45 is 8
// pixels from the seam between red and blue.
TEST(ImageSharpness, SamplesStaySharpBlocksUnlessInterpolated) {
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixel(0, 0, 0xFFFF0000);
    pair.setPixel(1, 0, 0xFF0000FF);
    // Turned 30 degrees, and translucent upright: both resampled by the surface.
    const Ctm turned{138.56, 80, -40, 69.28, 60, 20};
    const Ctm upright{160, 0, 0, 60, 20, 60};
    for (const auto& [ctm, alpha] : {std::pair{turned, 1.0}, std::pair{upright, 0.75}}) {
        // The same item is painted twice, first without and then with Interpolate, so the two
        // results differ only in that flag.
        TzpPDFImageItem item = Decoded(pair);
        // Red over white at the opacity.
        const int white = static_cast<int>(std::lround(255 * (1 - alpha)));
        // 0.05 of the width from the seam between the two samples: 8 pixels.
        const QRgb sharp = At(Paint(item, ctm, 0xFFFFFFFF, 0xFF000000, alpha), ctm, 0.45, 0.5);
        EXPECT_TRUE(Near(sharp, qRgb(255, white, white), 12)) << Hex(sharp) << " alpha " << alpha;
        item.Interpolate = true;
        const QRgb smooth = At(Paint(item, ctm, 0xFFFFFFFF, 0xFF000000, alpha), ctm, 0.45, 0.5);
        // With interpolation some blue must bleed across to the probe, at least 40 above what the
        // unblended white contributes.
        EXPECT_GT(qBlue(smooth), white + 40) << Hex(smooth) << " alpha " << alpha;
    }
}

TEST(ImageOpacity, FillAlphaBlendsWithWhatIsBelow) {
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const Ctm ctm{80, 0, 0, 60, 40, 50};
    for (const TzpPDFImageItem& item : {Decoded(red), Jpeg(red)}) {
        // Red at 0.5 over blue gives about (128, 0, 128); at opacity 0 the blue must stay exact,
        // so nothing at all may be drawn.
        const QRgb half = At(Paint(item, ctm, 0xFF0000FF, 0xFF000000, 0.5), ctm, 0.5, 0.5);
        EXPECT_TRUE(Near(half, qRgb(128, 0, 128), 12)) << Hex(half);
        const QRgb none = At(Paint(item, ctm, 0xFF0000FF, 0xFF000000, 0.0), ctm, 0.5, 0.5);
        EXPECT_EQ(none & 0xFFFFFFu, 0x0000FFu) << Hex(none);
    }
}

// A stencil of 4 x 4: the left half and the top-right pixel painted.
QImage StencilMask() {
    // Format_ARGB32 filled with 0 is fully transparent; painted cells are opaque black, so the
    // mask is read from alpha.
    QImage mask(4, 4, QImage::Format_ARGB32);
    mask.fill(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) mask.setPixel(x, y, 0xFF000000);
    mask.setPixel(3, 0, 0xFF000000);
    return mask;
}

TEST(ImageStencil, PaintsTheFillColourOnlyWhereTheMaskIsSet) {
    // 80 x 80 at 40, 40 makes each mask pixel a 20 x 20 block. (0.2, 0.5) and (0.9, 0.1) hit
    // painted cells (column 0 and the top-right pixel); (0.75, 0.6) and (0.6, 0.1) hit clear cells
    // and must show the green background.
    const Ctm ctm{80, 0, 0, 80, 40, 40};
    const TzpPDFImageItem item = Decoded(StencilMask(), true);
    std::set<std::uint32_t> types;
    for (const QImage& canvas : {Paint(item, ctm, 0xFF00FF00, 0xFF0000FF),
                                 PaintRecorded(item, ctm, 0xFF00FF00, 0xFF0000FF, &types)}) {
        EXPECT_EQ(At(canvas, ctm, 0.2, 0.5) & 0xFFFFFFu, 0x0000FFu);
        EXPECT_EQ(At(canvas, ctm, 0.9, 0.1) & 0xFFFFFFu, 0x0000FFu);
        EXPECT_EQ(At(canvas, ctm, 0.75, 0.6) & 0xFFFFFFu, 0x00FF00u);
        EXPECT_EQ(At(canvas, ctm, 0.6, 0.1) & 0xFFFFFFu, 0x00FF00u);
    }
    // Filled shapes, no bitmap that would hide the background.
    EXPECT_TRUE(types.count(EMR_POLYPOLYGON16) + types.count(EMR_POLYPOLYGON) + types.count(EMR_POLYGON16) +
                types.count(EMR_POLYGON));
    EXPECT_FALSE(types.count(EMR_STRETCHDIBITS));
    // The fill colour's alpha is the stencil's opacity.
    const QRgb half = At(Paint(item, ctm, 0xFFFFFFFF, 0x800000FF), ctm, 0.2, 0.5);
    EXPECT_TRUE(Near(half, qRgb(127, 127, 255), 8)) << Hex(half);
}

TEST(ImageMasked, TransparentPixelsShowWhatIsBelowOnBitmapsAndInMetafiles) {
    QImage image = Quadrants().convertToFormat(QImage::Format_ARGB32);
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 8; ++x) image.setPixel(x, y, 0x00000000);  // bottom half transparent
    // The bottom half has alpha 0, so the probes at v = 0.75 must show the grey background
    // exactly, on the bitmap and after playback.
    const Ctm ctm{80, 0, 0, 80, 40, 40};
    const TzpPDFImageItem item = Decoded(image);
    std::set<std::uint32_t> types;
    for (const QImage& canvas : {Paint(item, ctm, 0xFF808080), PaintRecorded(item, ctm, 0xFF808080, 0, &types)}) {
        EXPECT_TRUE(Near(At(canvas, ctm, 0.25, 0.25), qRgb(255, 0, 0), 8));
        EXPECT_TRUE(Near(At(canvas, ctm, 0.75, 0.25), qRgb(0, 255, 0), 8));
        EXPECT_EQ(At(canvas, ctm, 0.25, 0.75) & 0xFFFFFFu, 0x808080u);
        EXPECT_EQ(At(canvas, ctm, 0.75, 0.75) & 0xFFFFFFu, 0x808080u);
    }
    // Recorded as a bitmap with alpha, which other readers blend as well.
    EXPECT_TRUE(types.count(EMR_ALPHABLEND));
    EXPECT_FALSE(types.count(EMR_STRETCHDIBITS));
}

TEST(ImageEncodeBmp, KeepsPixelsAndAlpha) {
    QImage argb(3, 2, QImage::Format_ARGB32);
    const QRgb values[] = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF, 0x01020304, 0xC0A0B0C0};
    for (int i = 0; i < 6; ++i) argb.setPixel(i % 3, i / 3, values[i]);
    // Pixels are compared exactly, so channels must survive even at alpha 0x01 and 0x80, where any
    // premultiplied round trip would lose them.
    const Bytes withAlpha = EncodeImageBmp(TzpRasterImage(argb));
    const QImage back = DecodeBmp(withAlpha);
    ASSERT_FALSE(back.isNull());
    ASSERT_TRUE(back.hasAlphaChannel());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.pixel(i % 3, i / 3), values[i]) << i;

    const QImage rgb = Quadrants();
    const Bytes opaque = EncodeImageBmp(TzpRasterImage(rgb));
    // Byte 28 of a BMP file is the bit count field of the info header; an image without alpha is
    // expected at 24 bits.
    EXPECT_EQ(opaque[28], 24);  // bits per pixel
    EXPECT_EQ(DecodeBmp(opaque).convertToFormat(QImage::Format_RGB32), rgb);
}

TEST(ImageMaskRectangles, MergesRowsAndKeepsToTheCap) {
    // Each rectangle adds four points to the path; -1 means AddMaskRectangles refused because the
    // cap was exceeded.
    auto count = [](const QImage& mask, std::size_t cap = kMaxMaskRectangles) -> int {
        TGPGraphicsPath path;
        if (!AddMaskRectangles(TzpRasterImage(mask), 128, path, cap)) return -1;
        return path.GetPointCount() / 4;
    };
    QImage full(6, 5, QImage::Format_ARGB32);
    full.fill(0xFF000000);
    // A fully opaque 6 x 5 mask merges all rows into one rectangle.
    EXPECT_EQ(count(full), 1);
    QImage checker(4, 4, QImage::Format_ARGB32);
    QImage stripes(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            checker.setPixel(x, y, (x + y) % 2 ? 0xFF000000 : 0);
            stripes.setPixel(x, y, x % 2 ? 0 : 0x90000000);
        }
    // The checkerboard has two isolated cells per row and no two rows alike, so nothing merges: 8
    // rectangles, and a cap of 3 fails.
    EXPECT_EQ(count(checker), 8);
    // Alpha 0x90 in columns 0 and 2 is above the threshold of 128, so each column merges over all
    // four rows into one rectangle.
    EXPECT_EQ(count(stripes), 2);
    EXPECT_EQ(count(checker, 3), -1);
    QImage empty(4, 4, QImage::Format_ARGB32);
    empty.fill(0x7F000000);  // below the threshold
    EXPECT_EQ(count(empty), 0);
    // The rectangles lie in the unit square of the flipped space.
    TGPGraphicsPath path;
    // The stencil's painted cells reach all four edges (column 0 spans top to bottom, pixel (3, 0)
    // reaches the right), so the bounds are the whole unit square from y -1 to 0.
    ASSERT_TRUE(AddMaskRectangles(TzpRasterImage(StencilMask()), 128, path));
    TGPRectF bounds;
    path.GetBounds(&bounds);
    EXPECT_FLOAT_EQ(bounds.X, 0);
    EXPECT_FLOAT_EQ(bounds.Y, -1);
    EXPECT_FLOAT_EQ(bounds.Width, 1);
    EXPECT_FLOAT_EQ(bounds.Height, 1);
}

TEST(ImagePaintNothing, ItemsWithoutAGraphicOrWithBadDataDrawNothing) {
    const Ctm ctm{80, 0, 0, 60, 40, 50};
    TzpPDFImageItem broken;
    broken.Kind = TzpImageKind::ikJpeg;
    // A few bytes that cannot be decoded as a JPEG.
    broken.Jpeg = {0xFF, 0xD8, 0xFF, 0x00};
    QImage canvas(kCanvas, kCanvas, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        TzpBitmapDC dc(canvas);
        TGPGraphics graphics(dc);
        graphics.SetPageUnit(UnitPixel);
        const TGPMatrix world = ctm.World();
        graphics.SetTransform(&world);
        // The undecodable JPEG must report a failure, while a default item with nothing to draw
        // reports Ok.
        EXPECT_NE(PaintImageItem(graphics, broken, 0xFF000000, 1.0), Ok);
        EXPECT_EQ(PaintImageItem(graphics, TzpPDFImageItem{}, 0xFF000000, 1.0), Ok);
    }
    // The canvas is sampled every 7 pixels and must stay entirely white after both calls.
    for (int y = 0; y < kCanvas; y += 7)
        for (int x = 0; x < kCanvas; x += 7) ASSERT_EQ(canvas.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
}

}  // namespace
}  // namespace tolvane
