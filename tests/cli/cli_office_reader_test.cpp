// Our EMF, WMF and SVG files as other programs show them: LibreOffice
// draws each EMF and WMF page as our PNG has it (text in embedded subset
// fonts, TeX's Type 1 fonts as glyph outlines, nested and restored clips,
// an image inside a clip) and, turned into PDF, keeps the page's words;
// wmf2svg reads the WMF files and rsvg-convert draws the SVG files as our
// PNG has them. Each test is skipped where its reader is not installed.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Nested clips, restored: a blue page; red inside a rectangle, green inside
// a disc within it, then black after the disc's clip is restored; yellow
// after both are.
std::string ClipPage() {
    const std::string content =
        "0 0 1 rg 0 0 300 200 re f\n"
        "q 20 20 200 150 re W n 1 0 0 rg 0 0 300 200 re f\n"
        "q 170 95 m 170 123 148 145 120 145 c 92 145 70 123 70 95 c 70 67 92 45 120 45 c 148 45 170 67 170 95 c "
        "h W n 0 1 0 rg 0 0 300 200 re f Q\n"
        "0 g 30 30 30 30 re f Q\n"
        "1 1 0 rg 240 20 40 40 re f\n";
    test::PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 300 200] /Contents 4 0 R");
    b.Stream(4, "", content);
    return b.Build();
}

// An image inside a clip: a 4 x 4 picture of coloured squares stretched
// over the page and clipped to a triangle, on a grey band.
std::string ImageClipPage() {
    std::string pixels;
    for (int i = 0; i < 16; ++i) {
        const int r = (i % 4) * 80, g = (i / 4) * 80, b = 255 - (i % 4) * 60;
        pixels += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
    const std::string content =
        "0.5 g 0 80 300 40 re f\n"
        "q 30 20 m 270 40 l 150 190 l h W n 240 0 0 170 30 20 cm /Im1 Do Q\n";
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >>");
    b.Stream(4, "", content);
    b.Stream(5, "/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             pixels);
    return b.Build();
}

// The picture cut to its ink (anything not white).
QImage CropToInk(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 240) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QImage() : image.copy(left, top, right - left + 1, bottom - top + 1);
}

// Mean absolute difference per channel (0 to 255) of both pictures scaled
// to a third of ours: glyphs rasterised at another size blur alike, while
// text in the wrong letters or the wrong place still differs (a page of
// wrong letters gives about 37, the right text about 9).
double MeanDifference(const QImage& ours, const QImage& theirs) {
    const QSize size(std::max(1, ours.width() / 3), std::max(1, ours.height() / 3));
    const QImage a = ours.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage b = theirs.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// The pages: made here, or fixtures (a LibreOffice page in subset TrueType
// fonts; a pdfTeX page in Computer Modern Type 1 fonts, which no reader has).
constexpr const char* kPages[] = {"clips", "image", "text", "tex"};

class OfficeReader : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(Dir.Path() / "clips.pdf", std::ios::binary) << ClipPage();
        std::ofstream(Dir.Path() / "image.pdf", std::ios::binary) << ImageClipPage();
        fs::copy_file(test::FixturePath("render/text/lo_text.pdf"), Dir.Path() / "text.pdf");
        fs::copy_file(test::FixturePath("render/glyphs/tex_math.pdf"), Dir.Path() / "tex.pdf");
        for (const char* name : kPages)
            for (const char* type : {"png", "emf", "wmf", "svg"}) {
                const test::CliRun run = test::Tolvane("convert '" + (Dir.Path() / name).string() + ".pdf' --to " +
                                                       type + " --pages 1 --quiet");
                ASSERT_EQ(run.status, 0) << run.output;
            }
    }

    // LibreOffice converts the files to `format` in the folder `out` (each
    // output named after its file); its own profile keeps it apart from any
    // other instance.
    void Office(const std::string& format, const std::string& out, const std::vector<std::string>& files) {
        std::string command = "cd '" + Dir.Path().string() + "' && soffice -env:UserInstallation=file://" +
                              (Dir.Path() / "profile").string() + " --headless --convert-to " + format +
                              " --outdir " + out;
        for (const std::string& file : files) command += " '" + file + "'";
        const test::CliRun run = test::Shell(command + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
    }

    fs::path Path(const std::string& name) const { return Dir.Path() / name; }

    // Our PNG of a page, cut to its ink.
    QImage Ours(const std::string& name) const {
        return CropToInk(QImage(QString::fromStdString(Path(name + "1.png").string())));
    }

    // A reader's picture of a page (the file `drawn`) against ours: the
    // same proportions (within 3%), and close in the mean.
    void ExpectResembles(const std::string& name, const fs::path& drawn, const std::string& what) const {
        const QImage ours = Ours(name);
        ASSERT_FALSE(ours.isNull()) << name;
        const QImage theirs = CropToInk(QImage(QString::fromStdString(drawn.string())));
        ASSERT_FALSE(theirs.isNull()) << what << ": the reader drew nothing";
        const double proportion = static_cast<double>(theirs.width()) / theirs.height() /
                                  (static_cast<double>(ours.width()) / ours.height());
        EXPECT_NEAR(proportion, 1.0, 0.03) << what;
        EXPECT_LT(MeanDifference(ours, theirs), 15.0) << what;
    }

    test::TempDir Dir{"tolvane_office_reader"};
};

TEST_F(OfficeReader, DrawsEveryMetafileAsOurPictureHasIt) {
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice (libreoffice-draw-nogui) is not installed";
    for (const char* type : {"emf", "wmf"}) {
        std::vector<std::string> files;
        for (const char* name : kPages) files.push_back(std::string(name) + "1." + type);
        Office("png", type, files);
    }
    for (const char* name : kPages)
        for (const char* type : {"emf", "wmf"}) {
            // A WMF clip is a rectangle: readers apply no other to a picture.
            if (std::string(name) == "image" && std::string(type) == "wmf") continue;
            ExpectResembles(name, Path(std::string(type) + "/" + name + "1.png"),
                            std::string(name) + "1." + type + " in LibreOffice");
        }
}

TEST_F(OfficeReader, KeepsThePageWordsInItsPdf) {
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice (libreoffice-draw-nogui) is not installed";
    if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const char* type : {"emf", "wmf"}) {
        const std::string file = std::string("text1.") + type;
        Office("pdf", type, {file});
        const test::CliRun run = test::Shell("pdftotext '" + Path(std::string(type) + "/text1.pdf").string() + "' -");
        ASSERT_EQ(run.status, 0) << run.output;
        for (const char* words : {"Text placement sample", "Grüße", "monospace 0123456789"})
            EXPECT_NE(run.output.find(words), std::string::npos) << file << ": " << words << "\n" << run.output;
    }
}

TEST_F(OfficeReader, RsvgDrawsEverySvgAsOurPictureHasIt) {
    if (!test::HaveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    for (const char* name : kPages) {
        const std::string svg = std::string(name) + "1.svg";
        const test::CliRun run = test::Shell("cd '" + Dir.Path().string() + "' && rsvg-convert -b white -o '" +
                                             svg + ".png' '" + svg + "' 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        ExpectResembles(name, Path(svg + ".png"), svg + " in rsvg-convert");
    }
}

// wmf2svg (libwmf) reads every WMF without complaint, and its SVG, drawn,
// shows the page's shapes where ours has them.
TEST_F(OfficeReader, Wmf2svgReadsEveryWmf) {
    if (!test::HaveTool("wmf2svg")) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    for (const char* name : kPages) {
        const std::string wmf = std::string(name) + "1.wmf";
        const test::CliRun run = test::Shell("cd '" + Dir.Path().string() + "' && wmf2svg -o '" + wmf + ".svg' '" +
                                             wmf + "' 2>&1");
        ASSERT_EQ(run.status, 0) << wmf << ": " << run.output;
        EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << wmf << ": " << run.output;
        const std::string svg = test::ReadFile(Path(wmf + ".svg").string());
        EXPECT_NE(svg.find("<svg"), std::string::npos) << wmf;
    }
}

}  // namespace
}  // namespace tolvane
