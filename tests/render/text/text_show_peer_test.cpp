// End to end: pages of text converted by `tolvane convert --to png` land
// where pdftoppm draws them (LibreOffice TrueType subsets, Ghostscript's
// unembedded standard fonts, a CJK Type0 font, pdfTeX Type 1, cairo). Each text line of pdftoppm's picture (a band of
// inked rows) is looked for in ours within a few pixels; its vertical shift
// and the error of its two ends are measured. Skipped without pdftoppm.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/text/zpTextShow.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr int kInk = 160;   // a gray darker than this is ink
constexpr int kSlack = 4;   // pixels a line may move and still be found

// The darkest channel of every pixel.
struct TGray {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;
    bool Ink(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x] < kInk; }
};

TGray GrayOf(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    TGray gray{image.width(), image.height(), {}};
    gray.Pixels.resize(static_cast<std::size_t>(gray.Width) * gray.Height);
    for (int y = 0; y < gray.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < gray.Width; ++x)
            gray.Pixels[static_cast<std::size_t>(y) * gray.Width + x] =
                static_cast<std::uint8_t>(std::min({qRed(row[x]), qGreen(row[x]), qBlue(row[x])}));
    }
    return gray;
}

struct TLineFigures {
    int Lines = 0;
    int Found = 0;
    double Shift = 0;     // mean absolute vertical shift, pixels
    double EndError = 0;  // mean absolute error of the line ends, pixels
    double InkRatio = 0;  // our ink / the peer's
};

TLineFigures CompareLines(const TGray& ours, const TGray& peer) {
    const int width = std::min(ours.Width, peer.Width), height = std::min(ours.Height, peer.Height);
    const auto rowInk = [width](const TGray& g, int y) {
        int n = 0;
        for (int x = 0; x < width; ++x) n += g.Ink(x, y) ? 1 : 0;
        return n;
    };
    std::vector<int> peerRows(height), ourRows(height);
    long peerInk = 0, ourInk = 0;
    for (int y = 0; y < height; ++y) {
        peerInk += peerRows[y] = rowInk(peer, y);
        ourInk += ourRows[y] = rowInk(ours, y);
    }
    // Bands of inked rows (a gap of one row joined), at least 3 rows high.
    std::vector<std::pair<int, int>> bands;
    for (int y = 0, start = -1, gap = 0; y <= height + 1; ++y) {
        const bool inked = y < height && peerRows[y] > 0;
        if (inked) {
            if (start < 0) start = y;
            gap = 0;
        } else if (start >= 0 && ++gap > 1) {
            if (y - gap - start + 1 >= 3) bands.emplace_back(start, y - gap);
            start = -1;
            gap = 0;
        }
    }
    const auto ends = [width](const TGray& g, int y0, int y1) {
        int left = width, right = -1;
        for (int y = std::max(0, y0); y <= y1 && y < g.Height; ++y)
            for (int x = 0; x < width; ++x)
                if (g.Ink(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    TLineFigures f;
    f.Lines = static_cast<int>(bands.size());
    f.InkRatio = peerInk > 0 ? static_cast<double>(ourInk) / peerInk : 0;
    for (const auto& [y0, y1] : bands) {
        int best = 0, shift = 0;
        bool any = false;
        for (int d = -kSlack; d <= kSlack; ++d) {
            int overlap = 0;
            for (int y = y0; y <= y1; ++y)
                if (y + d >= 0 && y + d < height) overlap += std::min(peerRows[y], ourRows[y + d]);
            if (overlap > best || (overlap == best && any && std::abs(d) < std::abs(shift))) {
                best = overlap;
                shift = d;
                any = overlap > 0;
            }
        }
        if (!any) continue;
        const auto [pl, pr] = ends(peer, y0, y1);
        const auto [ol, orr] = ends(ours, y0 + shift, y1 + shift);
        if (orr < 0) continue;
        ++f.Found;
        f.Shift += std::abs(shift);
        f.EndError += (std::abs(ol - pl) + std::abs(orr - pr)) / 2.0;
    }
    if (f.Found > 0) {
        f.Shift /= f.Found;
        f.EndError /= f.Found;
    }
    return f;
}

struct TPeerCase {
    const char* Fixture;
    int Page;
    int MinLines;             // the lines the page has at least
    const char16_t* Needs = nullptr;  // characters an installed face must have
};

void PrintTo(const TPeerCase& c, std::ostream* os) { *os << c.Fixture << " page " << c.Page; }

class TextShowPeer : public testing::TestWithParam<TPeerCase> {};

TEST_P(TextShowPeer, ConvertedTextLandsWherePdftoppmDrawsIt) {
    if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const TPeerCase& c = GetParam();
    if (c.Needs && !CoveringFamily("Arial", 0, c.Needs))
        GTEST_SKIP() << "no installed font has these characters (fonts-droid-fallback)";
    const test::TempDir dir("tolvane-textpeer");
    const std::string pdf = test::FixturePath(c.Fixture);
    const std::string page = std::to_string(c.Page);
    const std::string ours = std::string(TOLVANE_BINARY) + " convert '" + pdf + "' --to png --pages " + page +
                             " --output '" + (dir.Path() / "ours").string() + "' --quiet";
    ASSERT_EQ(std::system(ours.c_str()), 0) << ours;
    const std::string peer = "pdftoppm -q -r 96 -png -singlefile -f " + page + " -l " + page + " '" + pdf + "' '" +
                             (dir.Path() / "peer").string() + "'";
    ASSERT_EQ(std::system(peer.c_str()), 0) << peer;
    fs::path written;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().starts_with("ours")) written = entry.path();
    ASSERT_FALSE(written.empty());
    const QImage a(QString::fromStdString(written.string())), b(QString::fromStdString((dir.Path() / "peer.png").string()));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_LE(std::abs(a.width() - b.width()), 1);
    EXPECT_LE(std::abs(a.height() - b.height()), 1);

    const TLineFigures f = CompareLines(GrayOf(a), GrayOf(b));
    RecordProperty("lines", f.Lines);
    EXPECT_GE(f.Lines, c.MinLines);
    EXPECT_EQ(f.Found, f.Lines);
    // pdftoppm itself draws text up to a pixel higher than mutool does.
    EXPECT_LE(f.Shift, 1.0) << "mean vertical shift of a line, pixels";
    EXPECT_LE(f.EndError, 1.0) << "mean error of a line's ends, pixels";
    EXPECT_GT(f.InkRatio, 0.85);
    EXPECT_LT(f.InkRatio, 1.2);
}

INSTANTIATE_TEST_SUITE_P(TextShow, TextShowPeer,
                         testing::Values(TPeerCase{"render/text/lo_text.pdf", 1, 6},
                                         TPeerCase{"render/text/gs_std14.pdf", 1, 9},
                                         TPeerCase{"render/text/cairo_cjk.pdf", 1, 4, u"日本語中文"},
                                         TPeerCase{"tex_pages.pdf", 1, 2}, TPeerCase{"text/cairo_text.pdf", 1, 4}),
                         [](const testing::TestParamInfo<TPeerCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.Fixture))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
}  // namespace tolvane
