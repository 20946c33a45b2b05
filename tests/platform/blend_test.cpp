// Blend modes and alpha blends: the formulas of each mode on one pixel, an
// alpha-blended bitmap recorded in a metafile and played back (with and
// without a blend mode), and the flattening of contexts without alpha.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpBlendModes.h"
#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpMetafileDC.h"

namespace tolvane {
namespace {

bool Near(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QImage Filled(QRgb colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(4, 4, format);
    image.fill(colour);
    return image;
}

struct BlendCase {
    TzpBlendMode Mode;
    QRgb Backdrop, Source, Expected;  // an opaque source over an opaque backdrop
};

class BlendFormula : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendFormula, MixesAsTheModeSays) {
    const BlendCase& c = GetParam();
    QImage target = Filled(c.Backdrop);
    BlendLayer(target, Filled(c.Source, QImage::Format_ARGB32_Premultiplied), 0, 0, c.Mode);
    EXPECT_TRUE(Near(target.pixel(1, 1), c.Expected)) << std::hex << target.pixel(1, 1) << " for " << c.Expected;
}

// Backdrop 0x80 (0.502) and source 0x40 (0.251) in red, other channels at
// their ends, give each separable formula's value; the non-separable modes
// keep the backdrop's or the source's luminosity.
INSTANTIATE_TEST_SUITE_P(
    Modes, BlendFormula,
    testing::Values(BlendCase{TzpBlendMode::Normal, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(64, 255, 0)},
                    BlendCase{TzpBlendMode::Multiply, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(32, 0, 0)},
                    BlendCase{TzpBlendMode::Screen, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(160, 255, 255)},
                    BlendCase{TzpBlendMode::Overlay, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(65, 0, 255)},
                    BlendCase{TzpBlendMode::Darken, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(64, 0, 0)},
                    BlendCase{TzpBlendMode::Lighten, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(128, 255, 255)},
                    BlendCase{TzpBlendMode::ColorDodge, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(171, 0, 255)},
                    BlendCase{TzpBlendMode::ColorBurn, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(0, 0, 255)},
                    BlendCase{TzpBlendMode::HardLight, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(64, 255, 0)},
                    BlendCase{TzpBlendMode::SoftLight, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(96, 0, 255)},
                    BlendCase{TzpBlendMode::Difference, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(64, 255, 255)},
                    BlendCase{TzpBlendMode::Exclusion, qRgb(128, 0, 255), qRgb(64, 255, 0), qRgb(128, 255, 255)},
                    // Gray backdrop: Color gives the source's hue at the backdrop's luminosity.
                    BlendCase{TzpBlendMode::Color, qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(255, 74, 74)},
                    BlendCase{TzpBlendMode::Luminosity, qRgb(255, 0, 0), qRgb(128, 128, 128), qRgb(255, 74, 74)},
                    BlendCase{TzpBlendMode::Saturation, qRgb(255, 0, 0), qRgb(128, 128, 128), qRgb(77, 77, 77)},
                    BlendCase{TzpBlendMode::Hue, qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(128, 128, 128)}));

TEST(BlendModes, NamesAndComments) {
    EXPECT_EQ(BlendModeFromName("Multiply"), TzpBlendMode::Multiply);
    EXPECT_EQ(BlendModeFromName("Compatible"), TzpBlendMode::Normal);
    EXPECT_EQ(BlendModeFromName("Plus"), std::nullopt);
    const Bytes comment = BlendModeComment(TzpBlendMode::SoftLight);
    EXPECT_EQ(ReadBlendModeComment(comment), TzpBlendMode::SoftLight);
    Bytes other = comment;
    other[0] = 'X';
    EXPECT_EQ(ReadBlendModeComment(other), std::nullopt);
    other = comment;
    other.back() = 99;  // beyond the modes
    EXPECT_EQ(ReadBlendModeComment(other), std::nullopt);
}

// A half-transparent red square (premultiplied) over the middle of a blue picture.
TzpDib HalfRed() {
    QImage square(10, 10, QImage::Format_ARGB32_Premultiplied);
    square.fill(qRgba(128, 0, 0, 128));
    return PremultipliedDib(square);
}

QRgb PlayedCentre(const TzpEnhMetafile& emf, QRgb background) {
    QImage page(40, 40, QImage::Format_RGB32);
    page.fill(background);
    {
        TzpBitmapDC dc(page);
        EXPECT_TRUE(PlayEnhMetafile(dc, emf, {0, 0, 40, 40}));
    }
    return page.pixel(20, 20);
}

TEST(AlphaBlend, RecordedAndPlayedBlendsWithWhatIsBelow) {
    for (const auto& [mode, expected] : {std::pair{TzpBlendMode::Normal, qRgb(128, 0, 127)},
                                         std::pair{TzpBlendMode::Multiply, qRgb(0, 0, 127)},
                                         std::pair{TzpBlendMode::Screen, qRgb(128, 0, 255)}}) {
        TzpMetafileDC dc({40, 40});
        dc.AlphaBlend({10, 10, 30, 30}, {0, 0, 10, 10}, HalfRed(), 255, mode);
        const TzpEnhMetafile emf = dc.Finish();
        EXPECT_TRUE(Near(PlayedCentre(emf, qRgb(0, 0, 255)), expected)) << static_cast<int>(mode);
    }
}

TEST(AlphaBlend, ConstantAlphaScalesThePixels) {
    TzpMetafileDC dc({40, 40});
    dc.AlphaBlend({0, 0, 40, 40}, {0, 0, 10, 10}, HalfRed(), 128, TzpBlendMode::Normal);
    // A quarter red over white.
    EXPECT_TRUE(Near(PlayedCentre(dc.Finish(), qRgb(255, 255, 255)), qRgb(255, 191, 191)));
}

TEST(AlphaBlend, ContextsWithoutAlphaDrawItOverWhite) {
    // The default of the base class, which the WMF writer keeps: the
    // picture as it shows over white, as an opaque bitmap.
    TzpMetafileDC probe({40, 40});
    probe.TzpDeviceContext::AlphaBlend({0, 0, 40, 40}, {0, 0, 10, 10}, HalfRed(), 255, TzpBlendMode::Multiply);
    EXPECT_TRUE(Near(PlayedCentre(probe.Finish(), qRgb(0, 0, 0)), qRgb(255, 127, 127)));
}

TEST(AlphaBlend, PictureReadBackKeepsAlpha) {
    const TzpDib dib = HalfRed();
    const TzpRasterImage picture = AlphaBlendPicture(dib, {0, 0, 10, 10}, 0x01800000u);  // pixel alpha, constant 128
    ASSERT_FALSE(picture.IsNull());
    EXPECT_NEAR(PixelAlpha(picture.ConstRow(5)[5]), 64, 1);
    EXPECT_NEAR(PixelRed(picture.ConstRow(5)[5]), 255, 2);  // not premultiplied
    const TzpRasterImage opaque = AlphaBlendPicture(dib, {0, 0, 10, 10}, 0x00FF0000u);  // no pixel alpha
    EXPECT_EQ(PixelAlpha(opaque.ConstRow(5)[5]), 255);
}

}  // namespace
}  // namespace tolvane
