// The files other programs read (SVG, EMF, WMF) carry the text of subset
// embedded fonts as Unicode, in families those programs can find, where
// the page has it: a LibreOffice page whose subset fonts draw their own
// codes (which mean nothing to any other program). Fonts no reader has
// (TeX's Computer Modern) and text a WMF's code page cannot hold (CJK) go
// out as glyph outlines instead.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpWmfWriter.h"
#include "tests/render/text/text_show_support.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFixture = "render/text/lo_text.pdf";

fs::path Convert(const fs::path& dir, const std::string& type, const char* fixture = kFixture) {
    const fs::path base = dir / type;
    const test::CliRun run = test::Tolvane("convert '" + test::FixturePath(fixture) + "' --to " + type +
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

// The record types of an EMF (type, size from the start of each record)
// or of a placeable WMF (size in words, function after it), in order.
std::vector<std::uint32_t> RecordTypes(const std::string& bytes, bool wmf) {
    const auto u32 = [&bytes](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    std::vector<std::uint32_t> types;
    std::size_t at = wmf ? 22 + 18 : 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = wmf ? u32(at) * 2 : u32(at + 4);
        types.push_back(wmf ? (u32(at + 4) & 0xFFFF) : u32(at));
        if (size < 6) break;
        at += size;
    }
    return types;
}

bool Holds(const std::vector<std::uint32_t>& types, std::initializer_list<std::uint32_t> wanted) {
    return std::any_of(types.begin(), types.end(),
                       [&wanted](std::uint32_t t) { return std::find(wanted.begin(), wanted.end(), t) != wanted.end(); });
}

// Computer Modern: no reader has the family, and its glyphs have no
// Unicode map; every run goes out as outlines filled in the text colour.
TEST(PortableText, FontsNoReaderHasAreWrittenAsGlyphOutlines) {
    const test::TempDir dir("tolvane_portable_outlines");
    constexpr const char* kTex = "render/glyphs/tex_math.pdf";
    for (const char* type : {"emf", "wmf"}) {
        const std::string bytes = test::ReadFile(Convert(dir.Path(), type, kTex).string());
        const bool wmf = std::string(type) == "wmf";
        const std::vector<std::uint32_t> types = RecordTypes(bytes, wmf);
        EXPECT_TRUE(wmf ? Holds(types, {META_POLYPOLYGON}) : Holds(types, {EMR_POLYPOLYGON, EMR_POLYPOLYGON16}))
            << type;
        EXPECT_FALSE(Holds(types, {wmf ? std::uint32_t{META_EXTTEXTOUT} : std::uint32_t{EMR_EXTTEXTOUTW}})) << type << ": text records";
        for (const char* face : {"CMR10", "Times New Roman"}) EXPECT_EQ(bytes.find(face), std::string::npos) << face;
    }
    const std::string svg = test::ReadFile(Convert(dir.Path(), "svg", kTex).string());
    EXPECT_EQ(svg.find("<text"), std::string::npos);
    EXPECT_NE(svg.find("fill-rule=\"nonzero\" fill=\"#000000\""), std::string::npos) << svg.substr(0, 2000);
    // The glyphs keep their curves.
    EXPECT_NE(svg.find("<path d=\"M"), std::string::npos);
    EXPECT_NE(svg.find('C', svg.find("<path d=\"M")), std::string::npos);
}

// A WMF's text is in the Windows-1252 code page: Chinese and Japanese go
// out as outlines there, while the EMF keeps them as Unicode text in the
// installed family that draws them.
TEST(PortableText, WmfWritesTextItsCodePageLacksAsOutlines) {
    const test::TempDir dir("tolvane_portable_cjk");
    constexpr const char* kCjk = "render/text/cairo_cjk.pdf";
    const std::string wmf = test::ReadFile(Convert(dir.Path(), "wmf", kCjk).string());
    const std::vector<std::uint32_t> types = RecordTypes(wmf, true);
    EXPECT_TRUE(Holds(types, {META_POLYPOLYGON}));
    EXPECT_EQ(wmf.find("??"), std::string::npos) << "characters the code page lacks";

    const std::string emf = test::ReadFile(Convert(dir.Path(), "emf", kCjk).string());
    const auto written = test::TextOfMetafile(TzpEnhMetafile::FromBytes(Bytes(emf.begin(), emf.end())));
    std::u16string all;
    for (const auto& run : written) {
        EXPECT_EQ(run.Face, "Droid Sans Fallback");
        all += run.Text;
    }
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }))
        << test::Utf8Of(all);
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
