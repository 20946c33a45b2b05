// Agreement with a peer renderer: the fixtures of tests/fixtures/render
// drawn at 96 dpi by RenderPage (directly and through a recorded metafile)
// and by pdftoppm. Edges are anti-aliased differently, so a pixel counts as
// different only when no pixel next to it in the other picture is close.
// Skipped when pdftoppm is not installed.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/render/render_support.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

bool HavePdftoppm() { return std::system("pdftoppm -v > /dev/null 2>&1") == 0; }

// Page `page` of the file as pdftoppm draws its crop box at 96 dpi.
QImage PeerImage(const std::string& pdf, int page, const test::TempDir& dir) {
    const fs::path prefix = dir.Path() / ("p" + std::to_string(page));
    const std::string command = "pdftoppm -q -r 96 -png -cropbox -singlefile -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf + "' '" + prefix.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(prefix.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

// Pixels of `a` that no pixel of `b` near it explains: each channel must lie
// within the range the 3 × 3 neighbourhood in `b` spans, widened by the
// tolerance (so an edge pixel blended from its neighbours matches too). The
// outermost pixels are left out: a page whose size is a fraction of a pixel
// ends in a pixel that one renderer fills and the other blends with paper.
int Unexplained(const QImage& a, const QImage& b, int tolerance) {
    int count = 0;
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    for (int y = 1; y + 1 < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* near[3] = {reinterpret_cast<const QRgb*>(b.constScanLine(y - 1)),
                               reinterpret_cast<const QRgb*>(b.constScanLine(y)),
                               reinterpret_cast<const QRgb*>(b.constScanLine(y + 1))};
        for (int x = 1; x + 1 < width; ++x) {
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            for (const QRgb* line : near)
                for (int bx = x - 1; bx <= x + 1; ++bx) {
                    const int channels[3] = {qRed(line[bx]), qGreen(line[bx]), qBlue(line[bx])};
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min(low[c], channels[c]);
                        high[c] = std::max(high[c], channels[c]);
                    }
                }
            const int channels[3] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x])};
            for (int c = 0; c < 3; ++c)
                if (channels[c] < low[c] - tolerance || channels[c] > high[c] + tolerance) {
                    ++count;
                    break;
                }
        }
    }
    return count;
}

// The mean difference of the channels over the common area.
double MeanDifference(const QImage& a, const QImage& b) {
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * width * height);
}

struct PeerCase {
    const char* File;
    int Page;
    bool Translucent;  // a recorded metafile blends with white: compared directly only
};

void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.File << " page " << c.Page; }

class RenderPeer : public testing::TestWithParam<PeerCase> {};

TEST_P(RenderPeer, AgreesWithPdftoppm) {
    if (!HavePdftoppm()) GTEST_SKIP() << "pdftoppm is not installed";
    const PeerCase& c = GetParam();
    const std::string pdf = test::FixturePath(std::string("render/") + c.File);
    auto doc = test::LoadPdf(test::ReadFile(pdf));
    ASSERT_TRUE(doc);
    const test::TempDir dir("tolvane-peer");
    const QImage peer = PeerImage(pdf, c.Page, dir);
    ASSERT_FALSE(peer.isNull());
    ASSERT_GT(test::InkedPixels(peer), 1000);

    std::string error;
    const QImage direct = test::RenderImage(*doc, c.Page, &error);
    EXPECT_EQ(error, "");
    std::vector<std::pair<const char*, QImage>> routes{{"direct", direct.convertToFormat(QImage::Format_RGB32)}};
    if (!c.Translucent)
        routes.emplace_back("metafile",
                            test::RenderThroughMetafile(*doc, c.Page).convertToFormat(QImage::Format_RGB32));
    for (const auto& [route, ours] : routes) {
        // The crop box at 96 dpi; the peer rounds fractions up.
        EXPECT_LE(std::abs(ours.width() - peer.width()), 1) << route;
        EXPECT_LE(std::abs(ours.height() - peer.height()), 1) << route;
        const int area = peer.width() * peer.height();
        EXPECT_LT(Unexplained(peer, ours, 24), area / 2000) << route;
        EXPECT_LT(Unexplained(ours, peer, 24), area / 2000) << route;
        EXPECT_LT(MeanDifference(ours, peer), 3.0) << route;
    }
}

INSTANTIATE_TEST_SUITE_P(Render, RenderPeer,
                         testing::Values(PeerCase{"paths.pdf", 1, false}, PeerCase{"paths.pdf", 2, true},
                                         PeerCase{"forms.pdf", 1, false}, PeerCase{"colors.pdf", 1, false},
                                         PeerCase{"boxes.pdf", 1, false}, PeerCase{"boxes.pdf", 2, false},
                                         PeerCase{"boxes.pdf", 3, false}, PeerCase{"boxes.pdf", 4, false},
                                         PeerCase{"boxes.pdf", 5, false}, PeerCase{"boxes.pdf", 6, false},
                                         PeerCase{"boxes.pdf", 7, false}),
                         [](const testing::TestParamInfo<PeerCase>& info) {
                             std::string name = info.param.File;
                             name = name.substr(0, name.find('.'));
                             return name + std::to_string(info.param.Page);
                         });

}  // namespace
}  // namespace tolvane
