// The files other programs read (SVG, EMF, WMF) carry the text of subset
// embedded fonts as Unicode, in families those programs can find, where
// the page has it: a LibreOffice page whose subset fonts draw their own
// codes (which mean nothing to any other program).
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/render/text/text_show_support.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFixture = "render/text/lo_text.pdf";

fs::path Convert(const fs::path& dir, const std::string& type) {
    const fs::path base = dir / type;
    const test::CliRun run = test::Tolvane("convert '" + test::FixturePath(kFixture) + "' --to " + type +
                                           " --pages 1 --quiet --output '" + base.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    return fs::path(base.string() + "1." + (type == "jpeg" ? "jpg" : type));
}

// Each row's first and last inked column (-1 for a blank row).
std::vector<std::pair<int, int>> InkExtents(const QImage& image) {
    std::vector<std::pair<int, int>> rows(image.height(), {-1, -1});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (rows[y].first < 0) rows[y].first = x;
                rows[y].second = x;
            }
    return rows;
}

TEST(PortableText, SvgHoldsTheUnicodeInFamiliesReadersHave) {
    const test::TempDir dir("tolvane_portable_svg");
    const std::string svg = test::ReadFile(Convert(dir.Path(), "svg").string());
    const std::string text = std::regex_replace(svg, std::regex("<[^>]*>"), "");
    for (const char* words : {"Text placement sample", "Accented letters: café, naïve, Grüße, Ærøskøbing."})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    EXPECT_NE(svg.find("font-family: 'Liberation Serif', serif"), std::string::npos) << svg;
    EXPECT_NE(svg.find("font-family: 'DejaVu Sans Mono', monospace"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("AAAAA"), std::string::npos) << "no family registered only inside this process";
}

// rsvg-convert takes one position per text or tspan: the words still land
// where our own picture of the page has them.
TEST(PortableText, RsvgDrawsTheWordsWhereOurPictureHasThem) {
    if (!test::HaveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    const test::TempDir dir("tolvane_portable_rsvg");
    const fs::path svg = Convert(dir.Path(), "svg");
    const QImage ours(QString::fromStdString(Convert(dir.Path(), "png").string()));
    ASSERT_FALSE(ours.isNull());
    const fs::path drawn = dir.Path() / "rsvg.png";
    const test::CliRun run = test::Shell("rsvg-convert -b white -w " + std::to_string(ours.width()) + " -h " +
                                         std::to_string(ours.height()) + " -o '" + drawn.string() + "' '" +
                                         svg.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const QImage theirs(QString::fromStdString(drawn.string()));
    ASSERT_EQ(theirs.size(), ours.size());
    // Each band of inked rows of ours (a line of text) against the same rows of theirs.
    const auto a = InkExtents(ours), b = InkExtents(theirs);
    const auto extent = [](const std::vector<std::pair<int, int>>& rows, std::size_t from, std::size_t to) {
        std::pair<int, int> e{-1, -1};
        for (std::size_t y = from; y < to; ++y) {
            if (rows[y].first < 0) continue;
            e.first = e.first < 0 ? rows[y].first : std::min(e.first, rows[y].first);
            e.second = std::max(e.second, rows[y].second);
        }
        return e;
    };
    int bands = 0;
    double edgeError = 0;
    for (std::size_t y = 0; y < a.size();) {
        if (a[y].first < 0) {
            ++y;
            continue;
        }
        std::size_t end = y;
        while (end < a.size() && a[end].first >= 0) ++end;
        const auto mine = extent(a, y, end), drawn = extent(b, y, end);
        ++bands;
        EXPECT_GE(drawn.first, 0) << "rsvg-convert draws nothing in rows " << y << " to " << end;
        if (drawn.first >= 0) edgeError += std::abs(mine.first - drawn.first) + std::abs(mine.second - drawn.second);
        y = end;
    }
    ASSERT_GE(bands, 6);
    EXPECT_LT(edgeError / (2 * bands), 2.0) << "mean error of the lines' ends, pixels";
}

TEST(PortableText, EmfTextIsUnicodeInInstalledFamiliesOnThePageBaselines) {
    const test::TempDir dir("tolvane_portable_emf");
    const std::string bytes = test::ReadFile(Convert(dir.Path(), "emf").string());
    const auto written = test::TextOfMetafile(TzpEnhMetafile::FromBytes(Bytes(bytes.begin(), bytes.end())));
    auto doc = test::LoadPdf(test::ReadFile(test::FixturePath(kFixture)));
    const auto page = test::ShownText(*doc);
    ASSERT_FALSE(written.empty());
    ASSERT_EQ(written.size(), page.size());

    std::set<std::string> faces;
    std::u16string all;
    for (std::size_t i = 0; i < written.size(); ++i) {
        faces.insert(written[i].Face);
        all += written[i].Text;
        EXPECT_NEAR(written[i].Baseline, page[i].Baseline, 0.5) << test::Utf8Of(written[i].Text);
        EXPECT_NEAR(written[i].X, page[i].X, 0.5) << test::Utf8Of(written[i].Text);
    }
    EXPECT_EQ(faces, (std::set<std::string>{"DejaVu Sans Mono", "Liberation Sans", "Liberation Serif"}));
    const std::string text = test::Utf8Of(all);
    EXPECT_NE(text.find("Text placement sample"), std::string::npos) << text;
    EXPECT_NE(text.find("Grüße, Ærøskøbing."), std::string::npos) << text;
}

TEST(PortableText, WmfTextIsInTheCodePageInInstalledFamilies) {
    const test::TempDir dir("tolvane_portable_wmf");
    const std::string bytes = test::ReadFile(Convert(dir.Path(), "wmf").string());
    for (const char* part : {"Text placement sample", "Liberation Serif", "Liberation Sans", "Gr\xFC\xDF" "e"})
        EXPECT_NE(bytes.find(part), std::string::npos) << part;
    EXPECT_EQ(bytes.find("AAAAA"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
