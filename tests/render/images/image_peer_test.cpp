// Agreement with a peer renderer on images: the pages of
// tests/fixtures/images/images.pdf drawn at 96 dpi by RenderPage (directly
// and through a recorded metafile) and by pdftoppm. A pixel counts as
// different only when no pixel next to it in the other picture is close
// (edges are resampled differently). Skipped when pdftoppm is not installed.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/render/render_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Page `page` of the file as pdftoppm draws it at 96 dpi; null when it cannot.
QImage PeerPage(const std::string& pdf, int page) {
    const fs::path prefix = fs::temp_directory_path() / ("tolvane-image-peer-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(page));
    const std::string command = "pdftoppm -q -r 96 -png -singlefile -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf + "' '" + prefix.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string png = prefix.string() + ".png";
    QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    std::error_code ignored;
    fs::remove(png, ignored);
    return image;
}

// Pixels of `a` whose every channel falls outside the range the 3 × 3
// neighbourhood in `b` spans, widened by the tolerance.
int Unexplained(const QImage& a, const QImage& b, int tolerance) {
    int count = 0;
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            const QRgb p = a.pixel(x, y);
            const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
            bool explained = true;
            for (int c = 0; c < 3 && explained; ++c) {
                int low = 255, high = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QRgb q = b.pixel(x + dx, y + dy);
                        const int v = c == 0 ? qRed(q) : c == 1 ? qGreen(q) : qBlue(q);
                        low = std::min(low, v), high = std::max(high, v);
                    }
                explained = channels[c] >= low - tolerance && channels[c] <= high + tolerance;
            }
            if (!explained) ++count;
        }
    return count;
}

struct ImagePeerCase {
    const char* Name;
    int Page;
    bool Translucent;  // partial coverage: a recorded metafile cannot blend it, so direct only
};

class ImagePeer : public testing::TestWithParam<ImagePeerCase> {};

TEST_P(ImagePeer, AgreesWithPdftoppm) {
    if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const ImagePeerCase& c = GetParam();
    const std::string pdf = test::FixturePath("images/images.pdf");
    const auto document = test::LoadPdf(test::ReadFile(pdf));
    ASSERT_NE(document, nullptr);
    const QImage peer = PeerPage(pdf, c.Page);
    ASSERT_FALSE(peer.isNull());
    ASSERT_GT(test::InkedPixels(peer), 10000);

    std::string error;
    const QImage direct = test::RenderImage(*document, c.Page, &error).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(error, "");
    std::vector<std::pair<const char*, QImage>> routes{{"direct", direct}};
    if (!c.Translucent)
        routes.emplace_back("metafile", test::RenderThroughMetafile(*document, c.Page).convertToFormat(QImage::Format_RGB32));
    const int area = peer.width() * peer.height();
    for (const auto& [route, ours] : routes) {
        EXPECT_LE(std::abs(ours.width() - peer.width()), 1) << route;
        EXPECT_LE(std::abs(ours.height() - peer.height()), 1) << route;
        EXPECT_LT(Unexplained(ours, peer, 24), area / 2000) << route;
        EXPECT_LT(Unexplained(peer, ours, 24), area / 2000) << route;
    }
}

INSTANTIATE_TEST_SUITE_P(ImagePages, ImagePeer,
                         testing::Values(ImagePeerCase{"placement", 1, false}, ImagePeerCase{"depths", 2, false},
                                         ImagePeerCase{"masks", 3, false}, ImagePeerCase{"soft_mask", 4, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tolvane
