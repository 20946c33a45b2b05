// `tolvane convert --to svg` on fixture documents: one SVG per page with
// its image files beside it, every file well-formed for xmllint and drawn
// by rsvg-convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Converts fixtures into one folder and returns the SVG files written.
std::vector<fs::path> ConvertToSvg(const fs::path& dir, const std::vector<std::string>& fixtures) {
    for (const std::string& fixture : fixtures) {
        const fs::path input = dir / fs::path(fixture).filename();
        fs::copy_file(test::FixturePath(fixture), input);
        const test::CliRun run = test::Tolvane("convert '" + input.string() + "' --to svg --quiet");
        EXPECT_EQ(run.status, 0) << fixture << "\n" << run.output;
    }
    std::vector<fs::path> svgs;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".svg") svgs.push_back(entry.path());
    std::sort(svgs.begin(), svgs.end());
    return svgs;
}

const std::vector<std::string> kFixtures = {"gs_pages.pdf", "lo_pages.pdf", "cairo_pages.pdf", "images/images.pdf"};

TEST(ConvertSvg, WritesOnePagePerFileWithItsImagesBeside) {
    const test::TempDir dir("tolvane_svg_pages");
    const std::vector<fs::path> svgs = ConvertToSvg(dir.Path(), {"gs_pages.pdf", "images/images.pdf"});
    const std::vector<fs::path> expected = {dir.Path() / "gs_pages1.svg", dir.Path() / "gs_pages2.svg",
                                            dir.Path() / "gs_pages3.svg", dir.Path() / "gs_pages4.svg",
                                            dir.Path() / "images1.svg",   dir.Path() / "images2.svg",
                                            dir.Path() / "images3.svg",   dir.Path() / "images4.svg"};
    EXPECT_EQ(svgs, expected);
    const std::string page = test::ReadFile((dir.Path() / "images1.svg").string());
    EXPECT_NE(page.find("xlink:href=\"images_1_I.jpg\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.Path() / "images_1_I.jpg"));
    EXPECT_TRUE(page.ends_with("</svg>"));
}

TEST(ConvertSvg, EveryFileIsWellFormedForXmllint) {
    if (!test::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    const test::TempDir dir("tolvane_svg_xmllint");
    const std::vector<fs::path> svgs = ConvertToSvg(dir.Path(), kFixtures);
    ASSERT_GE(svgs.size(), 10u);
    for (const fs::path& svg : svgs) {
        const test::CliRun run = test::Shell("xmllint --noout '" + svg.string() + "'");
        EXPECT_EQ(run.status, 0) << svg << "\n" << run.output;
    }
}

TEST(ConvertSvg, EveryFileIsDrawnByRsvgConvert) {
    if (!test::HaveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    const test::TempDir dir("tolvane_svg_rsvg");
    const std::vector<fs::path> svgs = ConvertToSvg(dir.Path(), kFixtures);
    ASSERT_GE(svgs.size(), 10u);
    for (const fs::path& svg : svgs) {
        const fs::path png = dir.Path() / (svg.stem().string() + ".png");
        const test::CliRun run = test::Shell("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'");
        EXPECT_EQ(run.status, 0) << svg << "\n" << run.output;
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 100u) << svg;
    }
}

}  // namespace
}  // namespace tolvane
