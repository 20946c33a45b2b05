// Agreement with the peers on shadings, patterns, colour spaces, the JBIG2
// and JPEG 2000 codecs, optional content, annotations, Type 3 fonts and
// transparency: the fixtures of tests/fixtures/shading, tests/fixtures/colour
// and tests/fixtures/transparency (real producers' files, and one hand-made
// file of luminosity masks with /BC and /TR, knockout and nested groups),
// tests/fixtures/annots (mutool's annotations and hand-made layers) and
// tests/fixtures/render/type3 (pdfTeX's bitmap fonts, Ghostscript's from
// PostScript, hand-made glyph procedures)
// drawn at 96 dpi through a
// recorded metafile, as the picture outputs draw them, and by pdftoppm and
// mutool draw. A pixel agrees when no channel differs by more than 24 of 255
// from mutool's; our share of agreeing pixels must come within a point of
// poppler's on every file (edges are anti-aliased differently, so a little
// slack is left), within three on the CMYK file: Debian's mutool is built
// without colour management and draws CMYK by the simple formula, which we
// (through the CMYK profile, as Ghostscript does) and poppler (by its own
// approximation) both leave. Prints the shares. Skipped when a peer is not
// installed.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/render/render_support.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

constexpr int kTolerance = 24;

bool HavePeers() {
    return std::system("pdftoppm -v > /dev/null 2>&1") == 0 && std::system("mutool -v > /dev/null 2>&1") == 0;
}

QImage PeerPicture(const std::string& command, const std::string& picture) {
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(picture)).convertToFormat(QImage::Format_RGB32);
}

// Per cent of the common area's pixels whose channels all lie within the tolerance.
double Agreement(const QImage& a, const QImage& b) {
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    long agree = 0;
    for (int y = 0; y < height; ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < width; ++x)
            agree += std::abs(qRed(pa[x]) - qRed(pb[x])) <= kTolerance &&
                     std::abs(qGreen(pa[x]) - qGreen(pb[x])) <= kTolerance &&
                     std::abs(qBlue(pa[x]) - qBlue(pb[x])) <= kTolerance;
    }
    return width * height > 0 ? 100.0 * static_cast<double>(agree) / (static_cast<double>(width) * height) : 0;
}

struct PeerCase {
    const char* Path;  // under tests/fixtures
    double Slack;      // points our agreement may fall short of poppler's
};

class PeerAgreement : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerAgreement, AgreesWithMutoolAsWellAsPoppler) {
    if (!HavePeers()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
    const PeerCase& c = GetParam();
    const std::string pdf = test::FixturePath(c.Path);
    const test::TempDir dir("tolvane-shading-peer");
    const std::string base = dir.Path().string();
    const QImage poppler = PeerPicture("pdftoppm -q -r 96 -png -cropbox -singlefile '" + pdf + "' '" + base + "/poppler'",
                                       base + "/poppler.png");
    const QImage mutool = PeerPicture("mutool draw -q -r 96 -o '" + base + "/mutool.png' '" + pdf + "' 1 2>/dev/null",
                              base + "/mutool.png");
    ASSERT_FALSE(poppler.isNull());
    ASSERT_FALSE(mutool.isNull());
    auto document = test::LoadPdf(test::ReadFile(pdf));
    ASSERT_TRUE(document);
    const QImage ours = test::RenderThroughMetafile(*document).convertToFormat(QImage::Format_RGB32);
    const double oursAgree = Agreement(ours, mutool), popplerAgree = Agreement(poppler, mutool);
    std::printf("[ agreement with mutool ] %-36s tolvane %6.2f%%  pdftoppm %6.2f%%\n", c.Path, oursAgree,
                popplerAgree);
    EXPECT_GE(oursAgree, popplerAgree - c.Slack);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeerAgreement,
                         testing::Values(PeerCase{"shading/cairo_gradients.pdf", 1.0},
                                         PeerCase{"shading/cairo_patterns.pdf", 1.0},
                                         PeerCase{"shading/gs_patterns.pdf", 1.0}, PeerCase{"shading/gs_shfill.pdf", 1.0},
                                         PeerCase{"colour/gs_cmyk_sep.pdf", 3.0},
                                         PeerCase{"colour/img2pdf_jpx.pdf", 1.0},
                                         PeerCase{"colour/img2pdf_jpx_gray.pdf", 1.0},
                                         PeerCase{"colour/jpx_alpha.pdf", 1.0}, PeerCase{"colour/jbig2_mmr.pdf", 1.0},
                                         PeerCase{"annots/mutool_annots.pdf", 1.0},
                                         PeerCase{"annots/hand_annot_appearance.pdf", 1.0},
                                         PeerCase{"annots/hand_layers.pdf", 1.0},
                                         PeerCase{"annots/hand_layers_off.pdf", 1.0},
                                         PeerCase{"render/type3/tex_type3.pdf", 1.0},
                                         PeerCase{"render/type3/gs_type3.pdf", 1.0},
                                         PeerCase{"render/type3/hand_type3.pdf", 1.0},
                                         PeerCase{"transparency/cairo_opacity.pdf", 1.0},
                                         PeerCase{"transparency/cairo_masks.pdf", 1.0},
                                         PeerCase{"transparency/cairo_blend.pdf", 1.0},
                                         PeerCase{"transparency/gs_masks.pdf", 1.0},
                                         PeerCase{"transparency/gs_blend.pdf", 1.0},
                                         PeerCase{"transparency/lo_transparency.pdf", 1.0},
                                         PeerCase{"transparency/hand_transparency.pdf", 1.0}),
                         [](const testing::TestParamInfo<PeerCase>& info) {
                             std::string name = info.param.Path;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace tolvane
