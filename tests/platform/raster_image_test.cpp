// The raster image value type: formats and their conversions, row access,
// the nearest-neighbour scaling image items rely on for sharp samples, and
// the framing and turning of pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <tuple>

#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpRasterImage.h"

namespace tolvane {
namespace {

using enum TzpRasterFormat;

// Writes the value into pixel (x, y) through the rows, in the format's layout.
void Put(TzpRasterImage& image, int x, int y, std::uint32_t value) {
    if (image.Format() == rfAlpha8)
        image.ScanLine(y)[x] = static_cast<std::uint8_t>(value);
    else
        image.Row(y)[x] = value;
}

// Reads pixel (x, y) through the rows, in the format's layout.
std::uint32_t Get(const TzpRasterImage& image, int x, int y) {
    if (image.Format() == rfAlpha8) return image.ConstScanLine(y)[x];
    return image.ConstRow(y)[x];
}

TEST(RasterImage, PixelHelpersAreArgb) {
    EXPECT_EQ(MakePixel(0x11, 0x22, 0x33), 0xFF112233u);
    EXPECT_EQ(MakePixel(0x11, 0x22, 0x33, 0x44), 0x44112233u);
    const TzpPixel p = 0x80A0B0C0u;
    EXPECT_EQ(PixelAlpha(p), 0x80);
    EXPECT_EQ(PixelRed(p), 0xA0);
    EXPECT_EQ(PixelGreen(p), 0xB0);
    EXPECT_EQ(PixelBlue(p), 0xC0);
    // A colour reference keeps red in its low byte.
    EXPECT_EQ(PixelOf(RGBColor(0x11, 0x22, 0x33)), 0xFF112233u);
}

TEST(RasterImage, SizesWithoutPixelsAreNull) {
    for (const auto& [w, h, format] : {std::tuple{0, 4, rfRGB32}, std::tuple{4, -1, rfARGB32},
                                       std::tuple{4, 4, rfNone}, std::tuple{4, 4, rfOther}}) {
        const TzpRasterImage image(w, h, format);
        EXPECT_TRUE(image.IsNull()) << w << 'x' << h;
        EXPECT_EQ(image.Format(), rfNone);
    }
    EXPECT_EQ(TzpRasterImage().Width(), 0);
}

// Each case writes one pixel into the second row of a 3 x 2 image (the rows
// are padded for Alpha8, so a wrong stride shows), converts, and reads it back.
struct ConversionCase {
    TzpRasterFormat From;
    std::uint32_t Written;
    TzpRasterFormat To;
    std::uint32_t Read;
    bool HasAlpha;
};

class RasterConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(RasterConversion, KeepsWhatTheTargetHolds) {
    const ConversionCase& c = GetParam();
    TzpRasterImage image(3, 2, c.From);
    ASSERT_FALSE(image.IsNull());
    ASSERT_EQ(image.Format(), c.From);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) Put(image, x, y, 0);
    Put(image, 2, 1, c.Written);
    const TzpRasterImage converted = image.Converted(c.To);
    ASSERT_EQ(converted.Format(), c.To);
    EXPECT_EQ(converted.HasAlpha(), c.HasAlpha);
    EXPECT_EQ(converted.Width(), 3);
    EXPECT_EQ(converted.Height(), 2);
    EXPECT_EQ(Get(converted, 2, 1), c.Read);
    EXPECT_EQ(Get(converted, 1, 1) & 0xFFFFFFu, 0u);  // its neighbour stays black
    // The source is untouched by the conversion.
    EXPECT_EQ(Get(image, 2, 1), c.Written);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RasterConversion,
    testing::Values(
        // Colour without alpha gains an opaque one.
        ConversionCase{rfRGB32, 0xFF112233u, rfARGB32, 0xFF112233u, true},
        // Alpha is dropped, the colour kept as it is (not blended with black).
        ConversionCase{rfARGB32, 0x80112233u, rfRGB32, 0xFF112233u, false},
        // Coverage alone.
        ConversionCase{rfARGB32, 0x80112233u, rfAlpha8, 0x80u, true},
        // Coverage becomes black of that alpha.
        ConversionCase{rfAlpha8, 0x40u, rfARGB32, 0x40000000u, true},
        ConversionCase{rfARGB32, 0x01020304u, rfARGB32, 0x01020304u, true}));

TEST(RasterImage, RowsFollowTheStride) {
    TzpRasterImage image(5, 3, rfAlpha8);
    ASSERT_GE(image.BytesPerLine(), 5);
    for (int y = 0; y < 3; ++y) std::memset(image.ScanLine(y), 10 * (y + 1), 5);
    // Bits() is the first row; each next row BytesPerLine further.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(image.Bits()[y * image.BytesPerLine() + 4], 10 * (y + 1)) << y;
    EXPECT_EQ(PixelAlpha(image.Pixel(4, 2)), 30);
}

TEST(RasterImage, CopiesAreIndependentOnceWritten) {
    TzpRasterImage image(2, 2, rfRGB32);
    image.Fill(MakePixel(1, 2, 3));
    TzpRasterImage copy = image;
    EXPECT_EQ(copy, image);
    copy.Row(1)[1] = MakePixel(9, 9, 9);
    EXPECT_EQ(image.Pixel(1, 1), MakePixel(1, 2, 3));
    EXPECT_FALSE(copy == image);
}

TzpRasterImage TwoByTwo() {
    // Red, green / blue, white.
    TzpRasterImage image(2, 2, rfRGB32);
    image.Row(0)[0] = MakePixel(255, 0, 0);
    image.Row(0)[1] = MakePixel(0, 255, 0);
    image.Row(1)[0] = MakePixel(0, 0, 255);
    image.Row(1)[1] = MakePixel(255, 255, 255);
    return image;
}

TEST(RasterImage, ScaledCopiesEachSampleWhole) {
    const TzpRasterImage source = TwoByTwo();
    const TzpRasterImage scaled = source.Scaled(6, 4);
    ASSERT_EQ(scaled.Width(), 6);
    ASSERT_EQ(scaled.Height(), 4);
    // No blending at the block edges: every pixel is one of the samples.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(scaled.Pixel(x, y), source.Pixel(x / 3, y / 2)) << x << ',' << y;
}

TEST(RasterImage, MirroredAlongEitherAxis) {
    const TzpRasterImage source = TwoByTwo();
    const struct {
        bool H, V;
        int X, Y;  // where the source's top-left ends up
    } cases[] = {{true, false, 1, 0}, {false, true, 0, 1}, {true, true, 1, 1}, {false, false, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(source.Mirrored(c.H, c.V).Pixel(c.X, c.Y), MakePixel(255, 0, 0)) << c.H << c.V;
}

TEST(RasterImage, FramedSurroundsThePicture) {
    const TzpPixel frame = MakePixel(10, 20, 30);
    const TzpRasterImage framed = Framed(TwoByTwo(), 1, 2, 3, 0, frame);
    ASSERT_EQ(framed.Width(), 2 + 1 + 3);
    ASSERT_EQ(framed.Height(), 2 + 2);
    EXPECT_EQ(framed.Format(), rfRGB32);
    EXPECT_EQ(framed.Pixel(0, 0), frame);
    EXPECT_EQ(framed.Pixel(5, 3), frame);
    EXPECT_EQ(framed.Pixel(1, 2), MakePixel(255, 0, 0));
    EXPECT_EQ(framed.Pixel(2, 3), MakePixel(255, 255, 255));
}

TEST(RasterImage, TurnedCounterClockwise) {
    // A quarter turn of a 4 x 2 picture stands it 2 x 4, its top-left corner
    // at the bottom left.
    TzpRasterImage picture(4, 2, rfRGB32);
    picture.Fill(MakePixel(0, 0, 0));
    picture.Row(0)[0] = MakePixel(255, 0, 0);
    const TzpRasterImage turned = Turned(picture, 90, MakePixel(0, 255, 0));
    ASSERT_EQ(turned.Width(), 2);
    ASSERT_EQ(turned.Height(), 4);
    EXPECT_EQ(turned.Pixel(0, 3), MakePixel(255, 0, 0));
    EXPECT_EQ(turned.Pixel(1, 0), MakePixel(0, 0, 0));
    // An eighth of a turn leaves corners of the background.
    const TzpRasterImage tilted = Turned(picture, 45, MakePixel(0, 255, 0));
    EXPECT_GT(tilted.Width(), 4);
    EXPECT_EQ(tilted.Pixel(0, 0), MakePixel(0, 255, 0));
}

TEST(RasterImage, DibRowsFromTheBottomComeOutFromTheTop) {
    // A 2 x 2 bottom-up DIB of 24 bits: the stored first row is the picture's last.
    TzpDib dib;
    dib.Width = 2;
    dib.Height = 2;
    dib.BitCount = 24;
    dib.Bits = {0, 0, 255, 0, 0, 255, 0, 0,  // bottom row: red, red
                255, 0, 0, 255, 0, 0, 0, 0};  // top row: blue, blue
    TzpPoint origin{7, 7};
    const TzpRasterImage image = DibToImage(dib, {1, 0, 2, 2}, origin);
    ASSERT_EQ(image.Format(), rfRGB32);
    ASSERT_EQ(image.Width(), 1);
    EXPECT_EQ(origin, (TzpPoint{1, 0}));
    EXPECT_EQ(image.Pixel(0, 0), MakePixel(0, 0, 255));
    EXPECT_EQ(image.Pixel(0, 1), MakePixel(255, 0, 0));
    EXPECT_TRUE(DibToImage(dib, {5, 5, 6, 6}, origin).IsNull());
}

}  // namespace
}  // namespace tolvane
