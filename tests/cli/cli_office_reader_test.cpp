// Our EMF and WMF files as an office suite shows them: LibreOffice draws
// each page as our PNG has it (text in embedded subset fonts, nested and
// restored clips) and, turned into PDF, keeps the page's words. Skipped
// where LibreOffice is not installed.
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

class OfficeReader : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice (libreoffice-draw-nogui) is not installed";
        std::ofstream(Dir.Path() / "clips.pdf", std::ios::binary) << ClipPage();
        fs::copy_file(test::FixturePath("render/text/lo_text.pdf"), Dir.Path() / "text.pdf");
        for (const char* name : {"clips", "text"})
            for (const char* type : {"png", "emf", "wmf"}) {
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

    test::TempDir Dir{"tolvane_office_reader"};
};

TEST_F(OfficeReader, DrawsEveryMetafileAsOurPictureHasIt) {
    for (const char* type : {"emf", "wmf"})
        Office("png", type, {std::string("clips1.") + type, std::string("text1.") + type});
    for (const char* name : {"clips", "text"}) {
        const QImage ours = CropToInk(QImage(QString::fromStdString(Path(std::string(name) + "1.png").string())));
        ASSERT_FALSE(ours.isNull()) << name;
        for (const char* type : {"emf", "wmf"}) {
            const std::string file = std::string(name) + "1." + type;
            const QImage drawn =
                CropToInk(QImage(QString::fromStdString(Path(std::string(type) + "/" + name + "1.png").string())));
            ASSERT_FALSE(drawn.isNull()) << file << ": LibreOffice drew nothing";
            EXPECT_NEAR(static_cast<double>(drawn.width()) / drawn.height(),
                        static_cast<double>(ours.width()) / ours.height(), 0.03)
                << file;
            EXPECT_LT(MeanDifference(ours, drawn), 15.0) << file;
        }
    }
}

TEST_F(OfficeReader, KeepsThePageWordsInItsPdf) {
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

}  // namespace
}  // namespace tolvane
