// The GIF engine driven as the conversion driver drives it: file names and
// the output-file list, pages of few colours pixel for pixel equal to the
// PNG engine's picture of the same page, a black-and-white page, a rich page
// reduced to 256 colours, too wide a picture, and unwritable names. The
// files are read back with giflib's own reader.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "engine/zpDocUtils.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/vcl/zpBitmap.h"
#include "tests/engine/engine_test_support.h"
#include "tests/writers/gif_test_support.h"
#include "tests/writers/writer_test_support.h"
#include "writers/zpGIFEng.h"
#include "writers/zpPNGEng.h"

namespace tolvane {
namespace {

using enginetest::TTempDir;
using giftest::ReadGif;
using giftest::TGifPicture;
using writertest::Prepare;
using writertest::ReadBytes;
using writertest::SizePage;

using TDrawing = std::function<void(TzpCustomDocumentEngine&)>;

// Two pages drawn by `first` and `second` and written by the engine as BASE1, BASE2.
std::vector<std::string> Write(TzpCustomGraphicsEngine& engine, const std::string& base, double scale,
                               const TDrawing& first, const TDrawing& second) {
    // Letter paper at the given scale, then the first page is drawn between BeginDoc and NewPage
    // and the second between NewPage and EndDoc. Both engines are driven by these same calls, so
    // the GIF and PNG runs are compared page for page.
    Prepare(engine, base);
    engine.Page().SetPaperSize(TzpPaperSize::Letter);
    engine.SetScaleX(scale);
    engine.SetScaleY(scale);
    engine.BeginDoc();
    first(engine);
    engine.NewPage();
    second(engine);
    engine.EndDoc();
    return engine.OutputFiles();
}

// Red, teal with a navy outline, and olive on the white page give at least four colours. This is
// why the test expects four or more on page 0.
void Shapes(TzpCustomDocumentEngine& engine) {
    TCanvas& canvas = *engine.Canvas();
    canvas.Brush().SetColor(clRed);
    canvas.FillRect({100, 100, 300, 150});
    canvas.Brush().SetColor(clTeal);
    canvas.Pen().SetColor(clNavy);
    canvas.Rectangle(400, 300, 600, 420);
    canvas.Brush().SetColor(clOlive);
    canvas.FillRect({50, 700, 750, 900});
}

// One blue square on white, so the second page has at least two colours.
void Square(TzpCustomDocumentEngine& engine) {
    engine.Canvas()->Brush().SetColor(clBlue);
    engine.Canvas()->FillRect({400, 400, 500, 500});
}

// Identical pixel values collapse in the set, leaving only the distinct colours.
std::set<std::uint32_t> Colours(const std::vector<std::uint32_t>& pixels) {
    return std::set<std::uint32_t>(pixels.begin(), pixels.end());
}

TEST(GIFEngine, PagesOfFewColoursEqualThePNGEnginesPicture) {
    // At scale 1 a Letter page becomes 816 × 1056 pixels, and at scale 2 it becomes 1632 × 2112.
    // Each scale gets a fresh folder and fresh engines.
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        TTempDir dir;
        TzpGIFEngine gif;
        EXPECT_EQ(gif.FileExtension(), "gif");
        const std::vector<std::string> gifs = Write(gif, dir / "report.pdf", scale, Shapes, Square);
        // The base name report.pdf yields report1.gif and report2.gif. The extension is replaced
        // and the page number is put before it.
        ASSERT_EQ(gifs, (std::vector<std::string>{dir / "report1.gif", dir / "report2.gif"}));
        TzpPNGEngine png;
        // The PNG engine writes under a different base name, so its files cannot overwrite the
        // GIFs in the shared folder.
        const std::vector<std::string> pngs = Write(png, dir / "same.pdf", scale, Shapes, Square);
        ASSERT_EQ(pngs.size(), 2u);
        for (std::size_t page = 0; page < 2; ++page) {
            const Bytes file = ReadBytes(gifs[page]);
            // Thirteen bytes is the smallest GIF that holds the 6-byte signature and version plus
            // the 7-byte logical screen descriptor.
            ASSERT_GE(file.size(), 13u);
            EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "GIF");
            EXPECT_EQ(file.back(), 0x3B);  // the trailer
            const TGifPicture picture = ReadGif(gifs[page]);
            ASSERT_TRUE(picture.Read) << gifs[page];
            EXPECT_EQ(picture.Images, 1);
            const QImage expected(QString::fromStdString(pngs[page]));
            ASSERT_EQ(picture.Width, static_cast<int>(816 * scale));
            ASSERT_EQ(picture.Height, static_cast<int>(1056 * scale));
            ASSERT_EQ(expected.width(), picture.Width);
            ASSERT_EQ(expected.height(), picture.Height);
            std::set<std::uint32_t> seen;
            int differing = 0;
            for (int y = 0; y < picture.Height; ++y)
                for (int x = 0; x < picture.Width; ++x) {
                    // QImage::pixel returns alpha in the top byte. Masking it off makes the value
                    // comparable with TGifPicture's 0xRRGGBB pixels.
                    const std::uint32_t want = expected.pixel(x, y) & 0xFFFFFF;
                    seen.insert(want);
                    differing += picture.At(x, y) != want;
                }
            ASSERT_LE(seen.size(), 256u);  // else the comparison would not be exact
            EXPECT_GE(seen.size(), page == 0 ? 4u : 2u);
            EXPECT_EQ(differing, 0) << gifs[page];
            // The table holds the page's colours, rounded up to a power of two.
            EXPECT_GE(picture.PaletteSize, static_cast<int>(seen.size()));
            // For example, 5 colours must give a table of at least 5 and fewer than 10 entries, so
            // 8 passes and 16 fails. The floor of 2 covers the smallest table size.
            EXPECT_LT(picture.PaletteSize, static_cast<int>(std::max<std::size_t>(2, seen.size() * 2)));
        }
    }
}

TEST(GIFEngine, MonochromePagesAreBlackAndWhite) {
    TTempDir dir;
    TzpGIFEngine engine;
    Prepare(engine, dir / "mono");
    // Monochrome mode must map the dark grey half to black and the light grey half to white, with
    // a table of exactly two entries.
    engine.SetMonochrome(true);
    SizePage(engine, 64, 32);
    engine.BeginDoc();
    engine.Canvas()->Brush().SetColor(TColor(0x404040));
    engine.Canvas()->FillRect({0, 0, 32, 32});
    engine.Canvas()->Brush().SetColor(TColor(0xA0A0A0));
    engine.Canvas()->FillRect({32, 0, 64, 32});
    engine.EndDoc();
    ASSERT_EQ(engine.OutputFiles().size(), 1u);
    const TGifPicture picture = ReadGif(engine.OutputFiles()[0]);
    ASSERT_TRUE(picture.Read);
    EXPECT_EQ(picture.PaletteSize, 2);
    // Points (16, 16) and (48, 16) are the centres of the left and right 32 × 32 halves.
    EXPECT_EQ(picture.At(16, 16), 0x000000u);
    EXPECT_EQ(picture.At(48, 16), 0xFFFFFFu);
    EXPECT_EQ(Colours(picture.Pixels), (std::set<std::uint32_t>{0x000000u, 0xFFFFFFu}));
}

TEST(GIFEngine, RichPagesGetTwoHundredFiftySixColours) {
    TTempDir dir;
    TzpGIFEngine engine;
    Prepare(engine, dir / "rich");
    SizePage(engine, 256, 128);
    engine.BeginDoc();
    {
        // A picture of 32768 colours drawn over the whole page.
        TBitmap gradient(256, 128);
        QImage pixels(256, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) pixels.setPixel(x, y, qRgb(x, y * 2, 255 - x / 2));
        gradient.SetImage(pixels);
        // The gradient is drawn through a graphics object on the engine's canvas handle. It fills
        // the whole 256 × 128 page.
        TGPGraphics g(engine.Canvas()->Handle());
        const TGPImage image(gradient.SaveToBmp());
        g.DrawImage(&image, TGPRect{0, 0, 256, 128}, 0, 0, 256, 128);
    }
    engine.EndDoc();
    ASSERT_EQ(engine.OutputFiles().size(), 1u);
    const TGifPicture picture = ReadGif(engine.OutputFiles()[0]);
    ASSERT_TRUE(picture.Read);
    ASSERT_EQ(picture.Width, 256);
    EXPECT_EQ(picture.PaletteSize, 256);
    EXPECT_GT(Colours(picture.Pixels).size(), 200u);
    // Close to the source, pixel by pixel.
    double error = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::uint32_t p = picture.At(x, y);
            // The expected channels are recomputed from the same formula that drew the gradient.
            // The error sums absolute differences over all three channels.
            error += std::abs(static_cast<int>(p >> 16) - x) + std::abs(static_cast<int>((p >> 8) & 0xFF) - y * 2) +
                     std::abs(static_cast<int>(p & 0xFF) - (255 - x / 2));
        }
    // The mean error per channel sample, over 3 × 256 × 128 samples, must stay below 8 levels.
    EXPECT_LT(error / (3.0 * 256 * 128), 8.0);
}

TEST(GIFEngine, PicturesWiderThanTheFormatAreRefused) {
    TTempDir dir;
    TzpGIFEngine engine;
    Prepare(engine, dir / "wide");
    // A width of 70000 exceeds 65535, the largest side a GIF's 16-bit size fields can hold.
    SizePage(engine, 70000, 4);
    engine.BeginDoc();
    try {
        // The limit is reported when the page is written at EndDoc, not at BeginDoc. The folder
        // must still be empty afterwards, so no partial file may remain.
        engine.EndDoc();
        ADD_FAILURE() << "no exception";
    } catch (const ELimitExceeded& e) {
        EXPECT_STREQ(e.what(), "Limit exceeded: GIF picture side (limit 65535)");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(GIFEngine, UnwritableNameDeletesTheWrittenPages) {
    for (const bool eachPage : {false, true}) {
        SCOPED_TRACE(eachPage);
        TTempDir dir;
        TzpGIFEngine engine;
        Prepare(engine, dir / "out");
        // Both settings are run, so the failing name is hit whether pages are written as they end
        // or all at EndDoc. This is why NewPage and EndDoc share one EXPECT_THROW.
        engine.Preferences().ProcessAfterEachPage = eachPage;
        engine.OnNeedFileName = [&](TzpCustomDocumentEngine&, std::string& name, int page) {
            // Only page 2's name is redirected into a folder that does not exist. Every other page
            // keeps its default name.
            if (page == 2) name = dir / "missing/folder/name";
        };
        SizePage(engine, 20, 20);
        engine.BeginDoc();
        engine.NewPage();
        EXPECT_THROW(
            {
                engine.NewPage();
                engine.EndDoc();
            },
            EFileCreateError);
        EXPECT_EQ(engine.Status(), esFileError);
        EXPECT_FALSE(engine.DocumentOpen());
        // After the failure even the pages already written are gone, from both the list and the
        // folder.
        EXPECT_TRUE(engine.OutputFiles().empty());
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

TEST(GIFEngine, UserStreamInsteadOfFiles) {
    TTempDir dir;
    TzpGIFEngine engine;
    Prepare(engine, dir / "never");
    // Output goes to UserStream, so nothing may appear in the folder and OutputFiles stays empty.
    engine.Preferences().OutputToUserStream = true;
    SizePage(engine, 10, 10);
    engine.BeginDoc();
    engine.NewPage();
    engine.EndDoc();
    EXPECT_TRUE(engine.OutputFiles().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    const Bytes& stream = engine.UserStream();
    const std::string text(stream.begin(), stream.end());
    EXPECT_EQ(text.find("GIF8"), 0u);
    // Searching from offset 6 skips the first file's signature. A second "GIF8" shows that the
    // second page's GIF follows in the same stream.
    EXPECT_NE(text.find("GIF8", 6), std::string::npos);
}

}  // namespace
}  // namespace tolvane
