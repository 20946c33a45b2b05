// The driver's pages in flight: whatever the number of jobs, the same files
// with the same bytes, and the same events in the same order as a
// conversion of one page after another.
#include "app/zpConversionDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "render/zpPDFDoc.h"
#include "test_support.h"

namespace tolvane {
namespace {

using test::FixturePath;
using test::ReadFile;

// The run as seen from outside: every callback and returned file name in one ordered list, and the
// bytes of each written file keyed by its bare name, so runs in different folders compare equal.
struct TzpRecordedConversion {
    std::vector<std::string> Events;
    std::map<std::string, std::string> Files;  // name -> bytes
};

// Runs one conversion of a fixture with the given number of jobs into a fresh temporary folder and
// records it; every callback appends to the same vector, so the order across kinds of event is
// kept.
TzpRecordedConversion Convert(const std::string& fixture, TzpOutputType type, const std::string& pages, int jobs) {
    const std::unique_ptr<TzpPDFDocument> document = test::LoadPdf(ReadFile(FixturePath(fixture)));
    const test::TempDir dir("driver");
    TzpRecordedConversion recorded;
    std::vector<std::string>& events = recorded.Events;
    TzpConversionDriver driver;
    // The lambdas hold a reference into recorded, which is declared before driver and so is
    // destroyed after it.
    driver.OnStatus = [&events](const std::string& status) { events.push_back(status); };
    driver.OnGauge = [&events](int value, int maximum) {
        events.push_back("gauge " + std::to_string(value) + "/" + std::to_string(maximum));
    };
    driver.OnPageError = [&events](int page, const std::exception& error) {
        events.push_back("error on page " + std::to_string(page) + ": " + error.what());
    };
    driver.OnAfterEndPage = [&events](int saved, int total) {
        events.push_back("after end page " + std::to_string(saved) + "/" + std::to_string(total));
    };
    driver.OnAfterEndDoc = [&events] { events.push_back("after end doc"); };
    TzpConversionRequest request;
    request.InputFile = FixturePath(fixture);
    request.OutputBase = (dir.Path() / "page").string();
    request.Type = type;
    request.Pages = pages;
    request.Jobs = jobs;
    // Only the file name is kept, so the temporary folder's path, which differs between runs,
    // cannot make the events differ.
    for (const std::string& file : driver.Convert(*document, request))
        events.push_back("file " + std::filesystem::path(file).filename().string());
    // Every file written, those the driver names and the TIFF it does not.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        recorded.Files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return recorded;
}

TEST(ConversionDriver, PagesInFlightKeepFilesEventsAndTheirOrder) {
    struct Case {
        std::string fixture;
        TzpOutputType type;
        std::string pages;
    };
    const std::vector<Case> cases = {
        {"lo_pages.pdf", TzpOutputType::otPNG, ""},
        {"lo_pages.pdf", TzpOutputType::otPNG, "1,3-4"},
        {"lo_pages.pdf", TzpOutputType::otTIF, "2-5"},
        {"cairo_pages.pdf", TzpOutputType::otJPEG, ""},
        {"cairo_pages.pdf", TzpOutputType::otBMP, "2,4"},
        {"gs_pages.pdf", TzpOutputType::otGIF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture + " " + std::string(OutputTypeName(c.type)) + " pages '" + c.pages + "'");
        const TzpRecordedConversion oneByOne = Convert(c.fixture, c.type, c.pages, 1);
        // Guards against two empty maps comparing equal and passing without checking anything.
        ASSERT_FALSE(oneByOne.Files.empty());
        // One page after another is the reference; two and four jobs must match it exactly in the
        // events, their order and the file contents.
        for (const int jobs : {2, 4}) {
            const TzpRecordedConversion inFlight = Convert(c.fixture, c.type, c.pages, jobs);
            EXPECT_EQ(inFlight.Events, oneByOne.Events) << jobs << " jobs";
            // Map equality checks the same set of names and byte-identical contents for each name.
            EXPECT_TRUE(inFlight.Files == oneByOne.Files) << jobs << " jobs: files differ";
        }
    }
}

}  // namespace
}  // namespace tolvane
