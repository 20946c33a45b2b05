// `tolvane convert` as a user runs it: the files it writes, their names and
// sizes, the page selection, the resolution, the GIF files read by a peer,
// and the exit statuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/writers/gif_test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::Shell;

// Runs tolvane convert with the given arguments; the result holds the exit status and the output.
CliRun Convert(const std::string& args) { return test::Tolvane("convert " + args); }

// A fresh folder per test, removed afterwards.
class ConvertCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id and test name, so concurrent runs and separate tests
        // never share it; leftovers from an earlier run are removed first.
        FDir = fs::temp_directory_path() /
               ("tolvane_convert_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    // Copies a fixture into the folder under a name of our choice.
    std::string Input(const std::string& fixture, const std::string& name) const {
        const fs::path target = FDir / name;
        // copy_file fails if the target already exists, and each test copies into its own fresh
        // folder.
        fs::copy_file(test::FixturePath(fixture), target);
        return target.string();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FDir)) names.push_back(entry.path().filename().string());
        // Sorted, so the comparisons do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }
    QSize PngSize(const std::string& name) const {
        // A null image, from a missing or unreadable file, has size 0 by 0 and fails the
        // comparison.
        const QImage image(QString::fromStdString((FDir / name).string()), "PNG");
        return image.size();
    }
    fs::path FDir;
};

TEST_F(ConvertCommand, WritesOnePngPerPageSizedLikeThePage) {
    const std::string input = Input("gs_pages.pdf", "report.final.pdf");
    const CliRun run = Convert(input + " --to PNG --quiet");
    ASSERT_EQ(run.status, 0) << run.output;
    // --quiet prints nothing.
    EXPECT_EQ(run.output, "");
    // The page number goes after the whole base name, dots included.
    EXPECT_EQ(Files(), (std::vector<std::string>{"report.final.pdf", "report.final1.png", "report.final2.png",
                                                 "report.final3.png", "report.final4.png"}));
    // 96 pixels per inch: A4 portrait, Letter landscape, A5 turned by
    // /Rotate 90, and an odd size.
    EXPECT_EQ(PngSize("report.final1.png"), QSize(793, 1123));
    // Letter landscape: 792 by 612 points times 4/3 gives 1056 by 816.
    EXPECT_EQ(PngSize("report.final2.png"), QSize(1056, 816));
    EXPECT_EQ(PngSize("report.final3.png"), QSize(793, 560));
    EXPECT_EQ(PngSize("report.final4.png"), QSize(267, 400));
    // The external check runs only when pngcheck is installed.
    if (Shell("command -v pngcheck").status == 0) {
        const CliRun check = Shell("pngcheck -q " + (FDir / "report.final1.png").string() + " " +
                                 (FDir / "report.final4.png").string());
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

TEST_F(ConvertCommand, OutputBasePagesAndResolution) {
    const std::string input = Input("gs_pages.pdf", "in.pdf");
    const std::string base = (FDir / "out" / "page").string();
    fs::create_directories(FDir / "out");
    // Pages 1 and 3 to 4 go to <base>N.png in the out folder.
    const CliRun run = Convert(input + " --to png --pages 1,3-4 --dpi 192 --output " + base);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(FDir / "out")) written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"page1.png", "page3.png", "page4.png"}));
    // At 192 dpi, A4's 595 by 842 points become 1586.7 by 2245.3, rounded to 1587 by 2245.
    EXPECT_EQ(PngSize("out/page1.png"), QSize(1587, 2245));
}

// A clip keeps its edges at the output's resolution: a triangle clip at
// 288 dpi (4 pixels a point) has its slanted edge within a pixel of where
// the geometry puts it, not in steps of the 96-dpi pixels the page is
// recorded in (up to 3 output pixels off), also in a nested, restored state
// and for an image drawn in the clip.
TEST_F(ConvertCommand, ClipsAreAsFineAsTheOutput) {
    // The outer clip is the whole page and the inner one a triangle, with red filled inside both
    // and the state restored; then a second triangle clips a 1-by-1 image scaled to 190 points and
    // placed at (5, 5).
    test::PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 200 200] /Contents 4 0 R"
                                              " /Resources << /XObject << /Im 5 0 R >> >>");
    b.Stream(4, "", "q 0 0 200 200 re W n q 20 20 m 180 40 l 40 180 l h W n 1 0 0 rg 0 0 200 200 re f Q Q\n"
                    "q 100 100 m 190 190 l 100 190 l h W n 190 0 0 190 5 5 cm /Im Do Q\n");
    // One RGB pixel, pure blue, stretched over the image's square.
    b.Stream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             std::string("\x00\x00\xff", 3));
    const fs::path pdf = FDir / "clip.pdf";
    std::ofstream(pdf, std::ios::binary) << b.Build();
    const CliRun run = Convert(pdf.string() + " --to png --dpi 288 --output " + (FDir / "clip").string());
    ASSERT_EQ(run.status, 0) << run.output;
    const QImage image(QString::fromStdString((FDir / "clip1.png").string()), "PNG");
    // 200 points at 288 dpi are 800 pixels.
    ASSERT_EQ(image.size(), QSize(800, 800));
    // The first pixel of a row in the given colour, -1 if none.
    const auto firstOf = [&](int row, QRgb colour, int from) {
        for (int x = from; x < image.width(); ++x)
            if (image.pixel(x, row) == colour) return x;
        return -1;
    };
    double worst = 0;
    for (int row = 100; row < 700; row += 7) {
        // The red triangle's left edge runs from (20, 20) to (40, 180) in points.
        const double y = 200 - (row + 0.5) / 4;
        // The edge's x in points, 20 + (y − 20)/8, times 4: at y = 100.125 that is 30.016 points,
        // or pixel 120.06.
        const double edge = 4 * (20 + (y - 20) / 8);
        const int red = firstOf(row, qRgb(255, 0, 0), 0);
        ASSERT_GE(red, 0) << row;
        // The worst absolute distance over every 7th row from 100.
        worst = std::max(worst, std::abs(red - edge));
    }
    EXPECT_LE(worst, 1.0);
    // The image's clip: the blue ends on the diagonal x = y (points) of its triangle.
    worst = 0;
    for (int row = 60; row < 380; row += 9) {
        const double y = 200 - (row + 0.5) / 4;
        int blue = -1;
        // Starting at pixel 380, just left of the clip's x = 100 edge, the scan moves right and
        // keeps the last blue pixel of the row.
        for (int x = firstOf(row, qRgb(0, 0, 255), 380); x >= 0 && x < image.width(); ++x)
            if (image.pixel(x, row) == qRgb(0, 0, 255)) blue = x;
        ASSERT_GE(blue, 0) << row;
        // blue + 1 is the right edge of that pixel, compared with the diagonal x = y at 4 pixels a
        // point.
        worst = std::max(worst, std::abs(blue + 1 - 4 * y));
    }
    EXPECT_LE(worst, 1.5);
}

TEST_F(ConvertCommand, PictureAndMetafileTypes) {
    const std::string input = Input("gs_pages.pdf", "doc.v2.pdf");
    // Reads an unsigned little-endian value of 1 to 4 bytes at an offset: bytes 01 00 00 00 give
    // 1; at() throws past the end.
    const auto le = [](const std::string& b, std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
        return v;
    };
    struct Case {
        std::string args;
        std::vector<std::string> files;  // written beside the input, in name order
        QSize size;                      // of the first file's picture
    };
    // Page 4 at 192 dpi, written to the named base, gives shot4.emf; the EMF size is checked
    // through its frame.
    const Case cases[] = {
        {"--to bmp --dpi 192 --pages 1", {"doc.v21.bmp"}, QSize(1587, 2245)},
        {"--to jpeg --pages 1,4", {"doc.v21.jpg", "doc.v24.jpg"}, QSize(793, 1123)},
        {"--to wmf --pages 2", {"doc.v22.wmf"}, QSize(1056, 816)},
        {"--to EMF --dpi 192 --pages 4 --output " + (FDir / "shot").string(), {"shot4.emf"}, QSize(535, 801)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = Convert(input + " --quiet " + c.args);
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<std::string> expected = c.files;
        expected.push_back("doc.v2.pdf");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Files(), expected);
        const std::string path = (FDir / c.files[0]).string();
        const std::string bytes = test::ReadFile(path);
        // Every offset read below lies within the first 44 bytes.
        ASSERT_GE(bytes.size(), 88u);
        if (path.ends_with(".wmf")) {
            // Placeable: the key, then a bounding box in pixels at 96 per inch.
            EXPECT_EQ(le(bytes, 0, 4), 0x9AC6CDD7u);
            // Only right and bottom are read, so the box is taken to start at 0, 0.
            EXPECT_EQ(QSize(static_cast<int>(le(bytes, 10, 2)), static_cast<int>(le(bytes, 12, 2))), c.size);
            EXPECT_EQ(le(bytes, 14, 2), 96u);
        } else if (path.ends_with(".emf")) {
            // The header record, the signature and a frame (0.01 mm at 96 pixels per inch) of the picture.
            EXPECT_EQ(le(bytes, 0, 4), 1u);
            EXPECT_EQ(le(bytes, 40, 4), 0x464D4520u);
            // 535 pixels at 96 per inch are 535 × 2540 / 96 = 14155.2 hundredths of a millimetre.
            EXPECT_NEAR(le(bytes, 32, 4), c.size.width() * 2540.0 / 96, 1);
            EXPECT_NEAR(le(bytes, 36, 4), c.size.height() * 2540.0 / 96, 1);
        } else {
            // A 24-bit Windows bitmap or a JFIF file, each of the page's size.
            EXPECT_EQ(path.ends_with(".bmp") ? bytes.substr(0, 2) + std::to_string(le(bytes, 28, 2)) : bytes.substr(0, 3),
                      path.ends_with(".bmp") ? std::string("BM24") : std::string("\xFF\xD8\xFF"));
            EXPECT_EQ(QImage(QString::fromStdString(path)).size(), c.size);
        }
        // Removed so the next case's file list shows only its own outputs.
        for (const std::string& file : c.files) fs::remove(FDir / file);
    }
}

// Lines of tiffinfo's report that contain text.
int CountOf(const std::string& text, const std::string& what) {
    // Counts occurrences, not lines; the search resumes one byte after each match.
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The TIFF holds all four pages in one file named after the input.
TEST_F(ConvertCommand, TiffHoldsEveryPageAsThePngsShowIt) {
    if (Shell("command -v tiffinfo").status != 0) GTEST_SKIP() << "tiffinfo (libtiff-tools) is not installed";
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "Qt's TIFF reader (qt6-image-formats-plugins) is not installed";
    const std::string input = Input("gs_pages.pdf", "doc.v2.pdf");
    const CliRun run = Convert(input + " --to TIF --quiet");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"doc.v2.pdf", "doc.v2.tif"}));
    const std::string tif = (FDir / "doc.v2.tif").string();
    const CliRun info = Shell("tiffinfo " + tif + " 2>&1");
    ASSERT_EQ(info.status, 0) << info.output;
    // One directory per page for the four pages, each at 96 dpi, with no error or warning in the
    // report.
    EXPECT_EQ(CountOf(info.output, "TIFF Directory at offset"), 4) << info.output;
    EXPECT_EQ(CountOf(info.output, "Resolution: 96, 96"), 4) << info.output;
    EXPECT_EQ(CountOf(info.output, "Error"), 0) << info.output;
    EXPECT_EQ(CountOf(info.output, "Warning"), 0) << info.output;

    // PNGs of the same input, to compare with each TIFF page pixel for pixel.
    ASSERT_EQ(Convert(input + " --to png --quiet").status, 0);
    QImageReader reader(QString::fromStdString(tif), "tiff");
    ASSERT_EQ(reader.imageCount(), 4);
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(reader.jumpToImage(page - 1));
        // Both images are converted to RGB32, so different stored formats do not spoil the
        // equality.
        const QImage fromTiff = reader.read().convertToFormat(QImage::Format_RGB32);
        const QImage fromPng = QImage(QString::fromStdString((FDir / ("doc.v2" + std::to_string(page) + ".png")).string()))
                                   .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(fromPng.isNull());
        EXPECT_EQ(fromTiff.size(), fromPng.size());
        EXPECT_TRUE(fromTiff == fromPng);
    }

    // At another resolution the file says so (one page, in the named file).
    fs::remove(tif);
    const std::string base = (FDir / "shot").string();
    ASSERT_EQ(Convert(input + " --quiet --to tif --dpi 300 --pages 3 --output " + base).status, 0);
    const CliRun at300 = Shell("tiffinfo " + base + ".tif 2>&1");
    EXPECT_EQ(CountOf(at300.output, "TIFF Directory at offset"), 1) << at300.output;
    EXPECT_EQ(CountOf(at300.output, "Resolution: 300, 300"), 1) << at300.output;
    // Page 3 is A5 turned to 595 by 420 points; at 300 dpi that is 2479.2 by 1750 pixels.
    EXPECT_EQ(QImageReader(QString::fromStdString(base + ".tif")).size(), QSize(2479, 1750));
}

TEST_F(ConvertCommand, RefusalsWriteNothing) {
    const std::string encrypted = Input("qpdf_enc_aes_256.pdf", "secret.pdf");
    const std::string plain = Input("gs_pages.pdf", "plain.pdf");
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Exit status 3 for a wrong or missing password, 2 for bad arguments and 1 for a missing
    // input; each message may appear anywhere in the output.
    const Case cases[] = {
        {encrypted + " --to png --password nope", 3, "tolvane: wrong password\n"},
        {encrypted + " --to png", 3, "tolvane: wrong password\n"},
        {plain + " --to bogus", 2, "unknown output type bogus"},
        {plain, 2, "--to is missing"},
        {plain + " --to png --dpi 0", 2, "--dpi takes a number from 1 to 1200"},
        {plain + " --to png --dpi 5000", 2, "--dpi takes a number from 1 to 1200"},
        {plain + " --to png --pages 3-", 2, "--pages cannot be read"},
        {(FDir / "missing.pdf").string() + " --to png", 1, "File Not Found"},
    };
    for (const Case& c : cases) {
        const CliRun run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    }
    // None of the refused runs left a file beside the inputs.
    EXPECT_EQ(Files(), (std::vector<std::string>{"plain.pdf", "secret.pdf"}));
}

TEST_F(ConvertCommand, EncryptedDocumentWithItsPassword) {
    const std::string encrypted = Input("qpdf_enc_aes_256.pdf", "secret.pdf");
    const CliRun run = Convert(encrypted + " --to png --password user --pages 1");
    ASSERT_EQ(run.status, 0) << run.output;
    // With the user password, page 1 alone is written.
    EXPECT_EQ(Files(), (std::vector<std::string>{"secret.pdf", "secret1.png"}));
}

TEST_F(ConvertCommand, AFailingPageDoesNotStopTheOthers) {
    // Page 1's content uses an operator with missing operands; page 2 is sound.
    test::PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 100] >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    // cm takes six operands and re takes four; the first cm, coming after f, finds none.
    pdf.Stream(4, "", "0 0 1 rg 10 10 50 50 re f cm cm cm 1 2 3 4 5 6 7 8 9 re re f");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    pdf.Stream(6, "", "1 0 0 rg 0 0 200 100 re f");
    const fs::path input = FDir / "two.pdf";
    {
        std::ofstream out(input, std::ios::binary);
        out << pdf.Build();
    }
    const CliRun run = Convert(input.string() + " --to png");
    // The failing page still gives exit status 0, and both pages get a file.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"two.pdf", "two1.png", "two2.png"}));
    const QImage second(QString::fromStdString((FDir / "two2.png").string()), "PNG");
    ASSERT_FALSE(second.isNull());
    // Page 2 is filled with red over its whole area, so any pixel inside it is red.
    EXPECT_EQ(second.pixelColor(50, 50), QColor(255, 0, 0));
}

TEST_F(ConvertCommand, GifFilesAreReadByAPeer) {
    const std::string input = Input("gs_pages.pdf", "report.pdf");
    const CliRun run = Convert(input + " --to gif --quiet");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"report.pdf", "report1.gif", "report2.gif", "report3.gif", "report4.gif"}));
    // Letter landscape is 1056 pixels wide; the file is read by the test's own GIF reader.
    EXPECT_EQ(giftest::ReadGif((FDir / "report2.gif").string()).Width, 1056);
    if (Shell("command -v giftext").status != 0) GTEST_SKIP() << "giftext (giflib-tools) is not installed";
    for (int page = 1; page <= 4; ++page) {
        const std::string file = (FDir / ("report" + std::to_string(page) + ".gif")).string();
        // Each page must also pass giftext and be read to its end.
        const CliRun check = Shell("giftext '" + file + "'");
        EXPECT_EQ(check.status, 0) << file << "\n" << check.output;
        EXPECT_NE(check.output.find("Image #1"), std::string::npos) << check.output;
        EXPECT_NE(check.output.find("GIF file terminated normally"), std::string::npos) << check.output;
    }
}

TEST_F(ConvertCommand, GifOfAPageOfFewColoursEqualsItsPng) {
    // Filled rectangles in three colours on white, at whole and half points.
    test::PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
    pdf.Stream(4, "", "1 0 0 rg 10 10 50 50 re f 0 0 1 rg 70.5 20.5 40 30 re f 0 0.5 0 rg 120 5 60 80 re f");
    const fs::path input = FDir / "few.pdf";
    {
        std::ofstream out(input, std::ios::binary);
        out << pdf.Build();
    }
    for (const char* type : {"gif", "png"}) {
        // Both types come from the same input and are written beside it as few1.gif and few1.png.
        const CliRun run = Convert(input.string() + " --to " + type + " --quiet");
        ASSERT_EQ(run.status, 0) << type << "\n" << run.output;
    }
    const giftest::TGifPicture gif = giftest::ReadGif((FDir / "few1.gif").string());
    const QImage png(QString::fromStdString((FDir / "few1.png").string()), "PNG");
    ASSERT_TRUE(gif.Read);
    ASSERT_EQ(QSize(gif.Width, gif.Height), png.size());
    std::set<std::uint32_t> colours;
    int differing = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            // Alpha is masked off so that only RGB is compared.
            const std::uint32_t want = png.pixel(x, y) & 0xFFFFFF;
            colours.insert(want);
            // Each GIF pixel must equal the PNG's exactly.
            differing += gif.At(x, y) != want;
        }
    // White and the three fills give at least 4 colours; a GIF palette holds at most 256, so more
    // would make exact equality impossible.
    EXPECT_GE(colours.size(), 4u);
    EXPECT_LE(colours.size(), 256u);
    EXPECT_EQ(differing, 0);
    if (Shell("command -v giftext").status == 0) {
        const CliRun check = Shell("giftext '" + (FDir / "few1.gif").string() + "'");
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// A 1-bit picture of alternate black and white rows (a fax page's thin
// lines) drawn at half its size: each output pixel averages two rows, so
// the picture comes out an even grey in the raster types rather than
// rows kept or dropped whole; stretched up, its pixels stay sharp.
TEST(ConvertImages, PicturesDenserThanTheOutputAreAveragedDown) {
    std::string rows;
    // 64 rows of 8 bytes, each row 64 one-bit pixels; even rows are all 0 bits and odd rows all 1
    // bits.
    for (int y = 0; y < 64; ++y) rows += std::string(8, y % 2 == 0 ? '\x00' : '\xFF');
    // Im1 is drawn 24 points square at the origin, and Im2 192 points square at x = 48.
    const std::string content = "q 24 0 0 24 0 0 cm /Im1 Do Q q 192 0 0 192 48 0 cm /Im2 Do Q\n";
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 240 192] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >>");
    b.Stream(4, "", content);
    const std::string image = "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1 ";
    b.Stream(5, image + "/Width 64 /Height 64", rows);
    b.Stream(6, image + "/Width 64 /Height 64", rows);
    const test::TempDir dir("tolvane_convert_dense");
    std::ofstream(dir.Path() / "dense.pdf", std::ios::binary) << b.Build();
    for (const char* type : {"png", "bmp"}) {
        const test::CliRun run = test::Tolvane("convert '" + (dir.Path() / "dense.pdf").string() + "' --to " + type +
                                               " --quiet --output '" + (dir.Path() / "dense").string() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        const QImage page(QString::fromStdString((dir.Path() / (std::string("dense1.") + type)).string()));
        // 240 by 192 points at 96 dpi give 320 by 256 pixels.
        ASSERT_EQ(page.size(), QSize(320, 256)) << type;
        // The reduced picture: 24 points, 32 pixels, every one grey.
        for (int y = 256 - 30; y < 256 - 2; ++y)
            for (int x = 2; x < 30; ++x) ASSERT_NEAR(qGray(page.pixel(x, y)), 128, 40) << type << " at " << x << "," << y;
        // The enlarged one: rows four pixels high, black or white.
        for (int y = 4; y < 252; ++y) {
            // Im2 spans pixels 64 to 320 across, so column 200 lies inside it; its 192 points are
            // 256 pixels for 64 rows, 4 pixels a row, and rows 4 to 251 keep clear of the page's
            // edges.
            const int grey = qGray(page.pixel(200, y));
            ASSERT_TRUE(grey < 40 || grey > 215) << type << " row " << y << ": " << grey;
        }
    }
}

}  // namespace
}  // namespace tolvane
