// `tolvane convert --to text` as a user runs it, and the text path of the
// driver behind it: the file's name and encoding, page order, the page
// selection, status texts, and errors that leave nothing half written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/zpTextConversion.h"
#include "base/zpPDFLimits.h"
#include "render/text/zpTextExtraction.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::Shell;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

CliRun Convert(const std::string& args) { return test::Tolvane("convert " + args); }

// Three pages; the content of page `failing` (0: none) ends with `failure`.
std::string ThreePages(int failing = 0, const std::string& failure = "") {
    test::PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 100] "
                  "/Resources << /Font << /F1 9 0 R >> >> >>");
    for (int page = 1; page <= 3; ++page) {
        pdf.Object(2 + page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + page) + " 0 R >>");
        std::string content = "BT /F1 10 Tf 0 100 Td (Page " + std::to_string(page) + ") Tj ET";
        if (page == failing) content += failure;
        pdf.Stream(5 + page, "", content);
    }
    pdf.Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return pdf.Build();
}

// Content beyond a limit against hostile input: q nested too deep.
std::string TooDeep() {
    std::string content;
    for (int i = 0; i <= kMaxGraphicsStateDepth; ++i) content += " q";
    return content;
}

std::string NoPages() {
    test::PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    return pdf.Build();
}

bool ValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A fresh folder per test, removed afterwards.
class CliText : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() / ("tolvane_text_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Input(const std::string& fixture, const std::string& name) const {
        fs::copy_file(test::FixturePath(fixture), FDir / name);
        return Quoted(FDir / name);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(FDir / name, std::ios::binary) << bytes;
        return Quoted(FDir / name);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FDir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Read(const std::string& name) const { return test::ReadFile((FDir / name).string()); }

    fs::path FDir;
};

TEST_F(CliText, WritesEveryPageAsUtf8BesideTheInput) {
    const std::string input = Input("text/extraction/lo_text.pdf", "report.final.pdf");
    const CliRun run = Convert(input + " --to text --quiet");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    // Only the last extension is replaced.
    EXPECT_EQ(Files(), (std::vector<std::string>{"report.final.pdf", "report.final.txt"}));

    const std::string text = Read("report.final.txt");
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
    EXPECT_TRUE(ValidUtf8(text));
    EXPECT_NE(text.find("Grüße aus Köln, naïve café, Ωμέγα Привет"), std::string::npos);
    EXPECT_NE(text.find("日本語のテキストと中文的文字"), std::string::npos);

    // The pages' lines in page order, each followed by one line break.
    auto doc = test::LoadPdf(test::ReadFile(test::FixturePath("text/extraction/lo_text.pdf")));
    std::string expected;
    for (int page = 1; page <= doc->PageCount(); ++page)
        for (const TzpTextLine& line : ExtractPageText(*doc, page)) expected += line.Text + "\n";
    EXPECT_EQ(text, expected);
    EXPECT_LT(text.find("Extraction sample"), text.find("Second page"));
}

// Text extraction draws nothing, so the command runs it without Qt's fonts
// or painting: text in a form XObject, an image and an inline image run
// on the invisible surface all the same.
TEST_F(CliText, PagesWithFormsAndImagesNeedNoDrawing) {
    test::PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                  "/Resources << /Font << /F1 9 0 R >> /XObject << /Fm 5 0 R /Im 6 0 R >> >> >>");
    pdf.Stream(4, "", "BT /F1 10 Tf 0 100 Td (Before) Tj ET /Fm Do q 20 0 0 20 0 0 cm /Im Do Q "
                      "BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\xF0 EI BT /F1 10 Tf 0 72 Td (After) Tj ET");
    pdf.Stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Font << /F1 9 0 R >> >>",
               "BT /F1 10 Tf 0 86 Td (In the form) Tj ET");
    pdf.Stream(6, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
               std::string("\xFF\x00\x00", 3));
    pdf.Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    const std::string input = Write("forms.pdf", pdf.Build());
    const CliRun run = Convert(input + " --to text --quiet");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Read("forms.txt"), "Before\n\nIn the form\n\nAfter\n");
}

TEST_F(CliText, OutputBaseAndPageSelection) {
    const std::string input = Write("in.pdf", ThreePages());
    fs::create_directories(FDir / "out");
    const CliRun run = Convert(input + " --to TEXT --pages 2-3 --output " + Quoted(FDir / "out" / "pages"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.pdf", "out"}));
    EXPECT_EQ(Read("out/pages.txt"), "Page 2\nPage 3\n");
}

TEST_F(CliText, DocumentWithoutPagesGivesAnEmptyFile) {
    const std::string input = Write("empty.pdf", NoPages());
    const CliRun run = Convert(input + " --to text");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"empty.pdf", "empty.txt"}));
    EXPECT_EQ(Read("empty.txt"), "");
}

// A content error costs its operator: the file is written, the error told
// as a warning (unless --quiet).
TEST_F(CliText, ContentErrorsAreWarningsAndTheFileIsWritten) {
    const std::string input = Write("extra-q.pdf", ThreePages(2, " Q"));
    CliRun run = Convert(input + " --to text");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("tolvane: warning: Page 2: an operator is passed over: Content stream: Q without a "
                              "saved state"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Read("extra-q.txt"), "Page 1\nPage 2\nPage 3\n");
    run = Convert(input + " --to text --quiet");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

TEST_F(CliText, FailuresLeaveNothingUnderTheFinalName) {
    const std::string failing = Write("broken.pdf", ThreePages(2, TooDeep()));
    // A page beyond a limit ends the conversion; no file appears.
    CliRun run = Convert(failing + " --to text");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("saved graphics states"), std::string::npos) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"broken.pdf"}));

    // A file of that name from before is left as it was.
    Write("broken.txt", "earlier text\n");
    run = Convert(failing + " --to text");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"broken.pdf", "broken.txt"}));
    EXPECT_EQ(Read("broken.txt"), "earlier text\n");

    // A sound document replaces it.
    const std::string sound = Write("sound.pdf", ThreePages());
    run = Convert(sound + " --to text --output " + Quoted(FDir / "broken"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Read("broken.txt"), "Page 1\nPage 2\nPage 3\n");

    // A folder that does not exist.
    run = Convert(sound + " --to text --output " + Quoted(FDir / "missing" / "x"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot create file"), std::string::npos) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"broken.pdf", "broken.txt", "sound.pdf"}));
}

TEST_F(CliText, StatusTextsAndGauge) {
    struct Case {
        std::string Pdf;
        std::vector<std::string> Statuses;
        std::vector<int> Gauge;
        bool Fails;
    };
    const Case cases[] = {
        {ThreePages(),
         {"Extracting page 1 of 3", "Extracting page 2 of 3", "Extracting page 3 of 3", "Ready"},
         {1, 2, 3, 0},
         false},
        {NoPages(), {"Ready"}, {0}, false},
        {ThreePages(2, TooDeep()), {"Extracting page 1 of 3", "Extracting page 2 of 3"}, {1, 2}, true},
    };
    for (const Case& c : cases) {
        auto doc = test::LoadPdf(c.Pdf);
        ASSERT_TRUE(doc->IsLoaded());
        std::vector<std::string> statuses;
        std::vector<int> gauge;
        TzpTextConversion conversion;
        conversion.OnStatus = [&statuses](const std::string& status) { statuses.push_back(status); };
        conversion.OnGauge = [&gauge, &doc](int value, int maximum) {
            EXPECT_EQ(maximum, doc->PageCount());
            gauge.push_back(value);
        };
        TzpConversionRequest request;
        request.InputFile = (FDir / "status.pdf").string();
        if (c.Fails) {
            EXPECT_THROW(conversion.Convert(*doc, request), Exception);
        } else {
            EXPECT_EQ(conversion.Convert(*doc, request), (FDir / "status.txt").string());
        }
        EXPECT_EQ(statuses, c.Statuses);
        EXPECT_EQ(gauge, c.Gauge);
        EXPECT_EQ(fs::exists(FDir / "status.txt"), !c.Fails);
        fs::remove(FDir / "status.txt");
        EXPECT_TRUE(Files().empty());  // no temporary file is left behind
    }
}

TEST_F(CliText, ProgressLineOnATerminal) {
    // script(1) gives the command a terminal, where the status line shows.
    if (Shell("command -v script").status != 0) GTEST_SKIP() << "script(1) is not installed";
    const std::string input = Write("three.pdf", ThreePages());
    const CliRun run = Shell("script -qec \"" + std::string(TOLVANE_BINARY) + " convert " + input +
                             " --to text\" /dev/null");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* status : {"Extracting page 1 of 3", "Extracting page 3 of 3", "Ready"})
        EXPECT_NE(run.output.find(status), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("Extracting page 3 of 3"), run.output.find("Ready"));
}

}  // namespace
}  // namespace tolvane
