// Pages whose text is drawn from the glyphs of the fonts the files carry
// (tests/fixtures/render/glyphs: Arabic, Indic, CJK and symbol text in
// LibreOffice and cairo TrueType subsets, Ghostscript CFF subsets, pdfTeX
// Type 1 subsets with their own encodings, and the text render modes),
// converted by `tolvane convert --to png` and compared with `mutool draw`;
// pdftoppm's picture is measured against mutool's the same way.
//
// Measure: the pictures turned to gray (the darkest channel) and cut into
// 4 x 4 cells; a cell is inked when its mean darkness is at least 16, and
// differs when the two means are more than 48 apart. The share of differing
// cells among those inked in either picture must stay within 2 points of
// pdftoppm's share (the tolerance: the peers themselves differ by up to 10
// points on these pages, in anti-aliasing and glyph placement), and under
// 15 per cent. Skipped without mutool and pdftoppm.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/render/render_support.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr int kCell = 4;
constexpr int kCellInked = 16;
constexpr int kCellDiff = 48;
constexpr double kToleranceOverPeer = 2.0;  // percentage points
constexpr double kMaxDiff = 15.0;           // per cent

struct TGrayPicture {
    int Width = 0, Height = 0;
    std::vector<int> Darkness;  // 255 - darkest channel
};

TGrayPicture GrayOf(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    TGrayPicture gray{image.width(), image.height(), {}};
    gray.Darkness.resize(static_cast<std::size_t>(gray.Width) * gray.Height);
    for (int y = 0; y < gray.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < gray.Width; ++x)
            gray.Darkness[static_cast<std::size_t>(y) * gray.Width + x] =
                255 - std::min({qRed(row[x]), qGreen(row[x]), qBlue(row[x])});
    }
    return gray;
}

// Mean darkness of every cell.
std::vector<int> CellsOf(const TGrayPicture& g, int width, int height) {
    std::vector<int> cells;
    for (int cy = 0; cy + kCell <= height; cy += kCell)
        for (int cx = 0; cx + kCell <= width; cx += kCell) {
            int sum = 0;
            for (int y = cy; y < cy + kCell; ++y)
                for (int x = cx; x < cx + kCell; ++x) sum += g.Darkness[static_cast<std::size_t>(y) * g.Width + x];
            cells.push_back(sum / (kCell * kCell));
        }
    return cells;
}

// Per cent of the inked cells that differ.
double CellDifference(const QImage& a, const QImage& b) {
    const TGrayPicture ga = GrayOf(a), gb = GrayOf(b);
    const int width = std::min(ga.Width, gb.Width), height = std::min(ga.Height, gb.Height);
    const std::vector<int> ca = CellsOf(ga, width, height), cb = CellsOf(gb, width, height);
    int inked = 0, differing = 0;
    for (std::size_t i = 0; i < ca.size(); ++i) {
        if (ca[i] < kCellInked && cb[i] < kCellInked) continue;
        ++inked;
        if (std::abs(ca[i] - cb[i]) > kCellDiff) ++differing;
    }
    return inked > 0 ? 100.0 * differing / inked : 0.0;
}

QImage Load(const fs::path& path) { return QImage(QString::fromStdString(path.string())); }

struct TGlyphCase {
    const char* Fixture;
};

void PrintTo(const TGlyphCase& c, std::ostream* os) { *os << c.Fixture; }

class GlyphPeer : public testing::TestWithParam<TGlyphCase> {};

TEST_P(GlyphPeer, AgreesWithMutoolAtLeastAsWellAsPdftoppm) {
    if (!test::HaveTool("mutool") || !test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "mutool (mupdf-tools) or pdftoppm (poppler-utils) is not installed";
    const test::TempDir dir("tolvane-glyphpeer");
    const std::string pdf = test::FixturePath(std::string("render/glyphs/") + GetParam().Fixture);
    const fs::path ours = dir.Path() / "ours.png", mutool = dir.Path() / "mutool.png",
                   poppler = dir.Path() / "poppler";
    const test::CliRun converted =
        test::Tolvane("convert '" + pdf + "' --to png --pages 1 --output '" + (dir.Path() / "ours").string() + "'");
    ASSERT_EQ(converted.status, 0) << converted.output;
    ASSERT_EQ(test::Shell("mutool draw -q -r 96 -o '" + mutool.string() + "' '" + pdf + "' 1").status, 0);
    ASSERT_EQ(test::Shell("pdftoppm -q -r 96 -png -singlefile -f 1 -l 1 '" + pdf + "' '" + poppler.string() + "'")
                  .status,
              0);
    fs::path written;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().starts_with("ours")) written = entry.path();
    const QImage a = Load(written), m = Load(mutool), p = Load(poppler.string() + ".png");
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(m.isNull());
    ASSERT_FALSE(p.isNull());
    EXPECT_LE(std::abs(a.width() - m.width()), 1);
    EXPECT_LE(std::abs(a.height() - m.height()), 1);
    const double ourDiff = CellDifference(a, m), peerDiff = CellDifference(p, m);
    RecordProperty("ours", std::to_string(ourDiff));
    RecordProperty("pdftoppm", std::to_string(peerDiff));
    EXPECT_LE(ourDiff, peerDiff + kToleranceOverPeer) << "pdftoppm differs from mutool in " << peerDiff << "%";
    EXPECT_LE(ourDiff, kMaxDiff);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, GlyphPeer,
                         testing::Values(TGlyphCase{"lo_scripts.pdf"}, TGlyphCase{"cairo_scripts.pdf"},
                                         TGlyphCase{"gs_type1.pdf"}, TGlyphCase{"tex_math.pdf"},
                                         TGlyphCase{"render_modes.pdf"}),
                         [](const testing::TestParamInfo<TGlyphCase>& info) {
                             const std::string name = info.param.Fixture;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace tolvane
