// The TIFF engine driven as the conversion driver drives it: one file with
// every page or one file per page, the directory entries each setting gives,
// the strips decoded back to the page's pixels, the declared resolution, the
// user stream, and files that cannot be created.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "engine/zpDocUtils.h"
#include "tests/engine/engine_test_support.h"
#include "tests/writers/tiff_test_support.h"
#include "tests/writers/writer_test_support.h"
#include "writers/zpBMPEng.h"
#include "writers/zpTIFFEng.h"

namespace tolvane {
namespace {

using enginetest::TTempDir;
using namespace writertest;
using namespace tifftest;

void Fill(TzpCustomDocumentEngine& engine, TColor colour, const TzpRect& rect) {
    engine.Canvas()->Brush().SetColor(colour);
    engine.Canvas()->FillRect(rect);
}

// Pages of 40 × 30, 20 × 10 and 30 × 30 pixels, each with a red square at (2, 3).
void WriteThreePages(TzpCustomDocumentEngine& engine) {
    // Each SizePage call sets the size of the page that the next BeginDoc or NewPage starts.
    SizePage(engine, 40, 30);
    engine.BeginDoc();
    Fill(engine, clRed, {2, 3, 6, 7});
    SizePage(engine, 20, 10);
    engine.NewPage();
    Fill(engine, clRed, {2, 3, 6, 7});
    SizePage(engine, 30, 30);
    engine.NewPage();
    Fill(engine, clRed, {2, 3, 6, 7});
    engine.EndDoc();
}

Bytes Strip(const Bytes& file, const TDirectory& dir) {
    // Cuts out the page's single strip, using the strip-offset entry 273 and the byte-count entry
    // 279.
    const auto at = static_cast<std::ptrdiff_t>(dir.Find(273)->Field);
    return Bytes(file.begin() + at, file.begin() + at + dir.Find(279)->Field);
}

Bytes Inflate(const Bytes& packed, std::size_t size) {
    // The buffer is one byte larger than expected, so a result that is too long by one still
    // decompresses and is then caught by the size check. Any zlib error returns an empty buffer,
    // which fails that check too.
    Bytes raw(size + 1);
    uLongf length = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return {};
    raw.resize(length);
    return raw;
}

// The decoded strip of a page of width × height shows the red square (or its grey) at (2, 3).
void ExpectRedSquare(const Bytes& raw, std::uint32_t width, std::uint32_t height, bool grey) {
    const std::size_t samples = grey ? 1 : 3;
    ASSERT_EQ(raw.size(), width * height * samples);
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (y * width + x) * samples;
        return grey ? Bytes{raw[i]} : Bytes{raw[i], raw[i + 1], raw[i + 2]};
    };
    // 85 matches a plain average of red's channels: (255 + 0 + 0) / 3.
    EXPECT_EQ(at(3, 4), grey ? Bytes{85} : (Bytes{255, 0, 0}));
    EXPECT_EQ(at(0, 0), grey ? Bytes{255} : (Bytes{255, 255, 255}));
    EXPECT_EQ(at(width - 1, height - 1), grey ? Bytes{255} : (Bytes{255, 255, 255}));
}

TEST(TIFFEngine, AllPagesInOneFileByDefault) {
    TTempDir dir;
    TzpTIFFEngine engine;
    // By default the engine writes one colour, multi-page file with zip compression, and takes the
    // "tif" extension.
    EXPECT_EQ(engine.FileExtension(), "tif");
    EXPECT_EQ(engine.FileDescription(), "Tagged Image File Format");
    EXPECT_TRUE(engine.MultiPage());
    EXPECT_FALSE(engine.Grayscale());
    EXPECT_EQ(engine.CompressionType(), TzpTIFFCompressionType::ctZip);
    // The extension of "name.pdf" is replaced, so the only file written is name.tif.
    Prepare(engine, dir / "name.pdf");
    WriteThreePages(engine);
    EXPECT_EQ(engine.PagesWritten(), 3);

    ASSERT_EQ(std::vector<std::string>{"name.tif"}, [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
        return names;
    }());
    const Bytes file = ReadBytes(dir / "name.tif");
    ASSERT_GE(file.size(), 8u);
    // "II" marks little-endian byte order, and 42 is the TIFF identifier.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'I', 'I', 42, 0}));
    const std::vector<TDirectory> dirs = ReadDirectories(file);
    ASSERT_EQ(dirs.size(), 3u);
    const std::uint32_t sizes[3][2] = {{40, 30}, {20, 10}, {30, 30}};
    std::uint32_t stripAt = 8;
    // These directories have 11 entries: 11 × 12 + 6 = 138 bytes each.
    const std::size_t dirSize = 11 * 12 + 6;
    const std::size_t dirStart = dirs[0].At;
    std::size_t extra = dirStart + 3 * dirSize;
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const TDirectory& d = dirs[k];
        EXPECT_EQ(d.At, dirStart + k * dirSize);
        EXPECT_EQ(d.Tags(), (std::vector<std::uint16_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283}));
        EXPECT_EQ(d.Entries[0].Field, sizes[k][0]);
        EXPECT_EQ(d.Entries[1].Field, sizes[k][1]);
        EXPECT_EQ(d.Find(273)->Field, stripAt);
        stripAt += d.Find(279)->Field;
        EXPECT_EQ(d.Find(258)->Field, extra);
        EXPECT_EQ(d.Find(282)->Field, extra + 6);
        EXPECT_EQ(d.Find(283)->Field, extra + 14);
        // Each page adds 22 bytes of extra data: three 8-bit sample sizes, then 96/1 for each
        // resolution, which is the default at scale 1.
        EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(extra), file.begin() + static_cast<std::ptrdiff_t>(extra) + 22),
                  (Bytes{8, 0, 8, 0, 8, 0, 96, 0, 0, 0, 1, 0, 0, 0, 96, 0, 0, 0, 1, 0, 0, 0}));
        extra += 22;
        ExpectRedSquare(Inflate(Strip(file, d), sizes[k][0] * sizes[k][1] * 3), sizes[k][0], sizes[k][1], false);
    }
    // The strips fill the file from the header to the directories; the extra data ends it.
    EXPECT_EQ(stripAt, dirStart);
    EXPECT_EQ(extra, file.size());
}

TEST(TIFFEngine, OneFilePerPageWhenNotMultiPage) {
    TTempDir dir;
    TzpTIFFEngine engine;
    Prepare(engine, dir / "name");
    engine.SetMultiPage(false);
    WriteThreePages(engine);
    for (int page = 1; page <= 3; ++page) {
        // Single-page files number the base name from 1, as name1.tif to name3.tif. No plain
        // name.tif is made.
        const Bytes file = ReadBytes(dir / ("name" + std::to_string(page) + ".tif"));
        const std::vector<TDirectory> dirs = ReadDirectories(file);
        ASSERT_EQ(dirs.size(), 1u) << page;
        EXPECT_EQ(dirs[0].Find(273)->Field, 8u);
        // Each file holds its strip at 8 and its one directory right after it.
        EXPECT_EQ(dirs[0].At, 8 + dirs[0].Find(279)->Field);
        EXPECT_EQ(dirs[0].Next, 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "name.tif"));
}

TEST(TIFFEngine, SettingsChangeTheEntriesAndTheStrip) {
    struct Case {
        const char* name;
        TzpTIFFCompressionType compression;
        bool grey;
        std::u16string author, subject;
        std::vector<std::uint16_t> tags;
    };
    // No compression drops the compression entry 259, and grey drops samples per pixel (277).
    // Author and subject add the artist (315) and image description (270) entries.
    const Case cases[] = {
        {"uncompressed", TzpTIFFCompressionType::ctNone, false, u"", u"",
         {256, 257, 258, 262, 273, 277, 278, 279, 282, 283}},
        {"packbits", TzpTIFFCompressionType::ctPackBits, false, u"", u"",
         {256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283}},
        {"grey zip", TzpTIFFCompressionType::ctZip, true, u"", u"",
         {256, 257, 258, 259, 262, 273, 278, 279, 282, 283}},
        {"texts", TzpTIFFCompressionType::ctPackBits, true, u"Ann", u"A page with a red square",
         {256, 257, 258, 259, 262, 270, 273, 278, 279, 282, 283, 315}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        TzpTIFFEngine engine;
        Prepare(engine, dir / "t");
        engine.SetCompressionType(c.compression);
        engine.SetGrayscale(c.grey);
        engine.DocInfo().Author = c.author;
        engine.DocInfo().Subject = c.subject;
        SizePage(engine, 40, 30);
        engine.BeginDoc();
        Fill(engine, clRed, {2, 3, 6, 7});
        engine.EndDoc();
        const Bytes file = ReadBytes(dir / "t.tif");
        const std::vector<TDirectory> dirs = ReadDirectories(file);
        ASSERT_EQ(dirs.size(), 1u);
        const TDirectory& d = dirs[0];
        EXPECT_EQ(d.Tags(), c.tags);
        // The photometric entry is 1 for grey and 2 for RGB. Grey has one bits-per-sample value,
        // small enough to sit in the entry itself.
        EXPECT_EQ(d.Find(262)->Field, c.grey ? 1u : 2u);
        EXPECT_EQ(d.Find(258)->Count, c.grey ? 1u : 3u);
        if (c.grey) {
            EXPECT_EQ(d.Find(258)->Field, 8u);
        }
        const Bytes strip = Strip(file, d);
        Bytes raw;
        switch (c.compression) {
        case TzpTIFFCompressionType::ctNone: raw = strip; break;
        case TzpTIFFCompressionType::ctPackBits: {
            EXPECT_EQ(d.Find(259)->Field, 32773u);
            // Every row ends with the no-operation byte.
            EXPECT_EQ(strip.back(), 128);
            // An empty buffer here fails the size check in ExpectRedSquare.
            raw = UnpackBits(strip).value_or(Bytes{});
            break;
        }
        case TzpTIFFCompressionType::ctZip:
            EXPECT_EQ(d.Find(259)->Field, 32946u);
            raw = Inflate(strip, 40 * 30 * 3);
            break;
        }
        ExpectRedSquare(raw, 40, 30, c.grey);
        if (!c.author.empty()) {
            const TEntry artist = *d.Find(315);
            EXPECT_EQ(artist.Count, 4u);
            // The 4 bytes "Ann\0" sit in the value field, so that field is compared as their
            // little-endian 32-bit number.
            EXPECT_EQ(artist.Field, LE(Bytes{'A', 'n', 'n', 0}, 0, 4));
            const TEntry description = *d.Find(270);
            // The subject's 24 characters plus NUL make 25 bytes, which is too many for the field,
            // so the field holds their file offset instead.
            EXPECT_EQ(description.Count, 25u);
            EXPECT_EQ(std::string(file.begin() + description.Field, file.begin() + description.Field + 25),
                      std::string("A page with a red square\0", 25));
        }
    }
}

TEST(TIFFEngine, UserStreamGetsTheWholeFileAndNoFileIsWritten) {
    TTempDir dir;
    TzpTIFFEngine engine;
    Prepare(engine, dir / "s");
    engine.Preferences().OutputToUserStream = true;
    WriteThreePages(engine);
    // With the user stream on, the folder stays empty even though Prepare named a file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    const Bytes& file = engine.UserStream();
    ASSERT_EQ(ReadDirectories(file).size(), 3u);
    const TDirectory last = ReadDirectories(file)[2];
    ExpectRedSquare(Inflate(Strip(file, last), 30 * 30 * 3), 30, 30, false);
}

TEST(TIFFEngine, FileThatCannotBeCreated) {
    TTempDir dir;
    for (const bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        TzpTIFFEngine engine;
        Prepare(engine, dir / "missing/folder/x");
        engine.SetMultiPage(multi);
        SizePage(engine, 20, 20);
        if (multi) {
            // The multi-page file is created when the document begins.
            EXPECT_THROW(engine.BeginDoc(), EFileCreateError);
        } else {
            // In single-page mode BeginDoc succeeds, because the page file is created only by
            // EndDoc, and that is where the error appears.
            engine.BeginDoc();
            EXPECT_THROW(engine.EndDoc(), EFileCreateError);
        }
        // Either way the document must be closed after the failure.
        EXPECT_FALSE(engine.DocumentOpen());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(TIFFEngine, AFailedDocumentLeavesNoHalfWrittenFile) {
    TTempDir dir;
    auto engine = std::make_unique<TzpTIFFEngine>();
    Prepare(*engine, dir / "half");
    // With processing after each page, page 1 is written out as soon as page 2 starts.
    engine->Preferences().ProcessAfterEachPage = true;
    SizePage(*engine, 20, 20);
    engine->BeginDoc();
    // The next page is too large to draw.
    SizePage(*engine, 70000, 70000);
    engine->NewPage();
    // Page 1's strip is in the file already (pages are not held), its directory not yet.
    EXPECT_GT(std::filesystem::file_size(dir / "half.tif"), 8u);
    // The 70000 × 70000 page fails with ELimitExceeded when the document ends.
    EXPECT_THROW(engine->EndDoc(), ELimitExceeded);
    engine.reset();
    // Destroying the engine must remove the partly written file.
    EXPECT_FALSE(std::filesystem::exists(dir / "half.tif"));
}

// Both raster files declare the picture's own resolution, so that they print at the page's size.
TEST(RasterResolution, TIFFAndBMPDeclareTheOutputDpi) {
    // The scales give 96, 300 and 144 dpi.
    for (const double scale : {1.0, 3.125, 1.5}) {
        SCOPED_TRACE(scale);
        TTempDir dir;
        TzpTIFFEngine tiff;
        TzpBMPEngine bmp;
        for (TzpCustomGraphicsEngine* engine : {static_cast<TzpCustomGraphicsEngine*>(&tiff),
                                                 static_cast<TzpCustomGraphicsEngine*>(&bmp)}) {
            // Both engines write to the same base name: the multi-page TIFF as r.tif, the BMP page
            // as r1.bmp.
            Prepare(*engine, dir / "r");
            engine->SetScaleX(scale);
            engine->SetScaleY(scale);
            SizePage(*engine, 10, 10);
            engine->BeginDoc();
            engine->EndDoc();
        }
        const double dpi = 96 * scale;
        const Bytes tif = ReadBytes(dir / "r.tif");
        const TDirectory d = ReadDirectories(tif).at(0);
        for (const std::uint16_t tag : {282, 283}) {
            const std::uint32_t at = d.Find(tag)->Field;
            EXPECT_DOUBLE_EQ(static_cast<double>(LE(tif, at, 4)) / LE(tif, at + 4, 4), dpi) << tag;
        }
        const Bytes bmpFile = ReadBytes(dir / "r1.bmp");
        // Offsets 38 and 42 are the BMP header's horizontal and vertical pixels per metre, so dpi
        // / 0.0254 gives, for example, 96 dpi → 3779.5 → 3780 and 300 dpi → 11811.
        EXPECT_EQ(LE(bmpFile, 38, 4), static_cast<std::uint32_t>(std::lround(dpi / 0.0254)));
        EXPECT_EQ(LE(bmpFile, 42, 4), static_cast<std::uint32_t>(std::lround(dpi / 0.0254)));
    }
}

}  // namespace
}  // namespace tolvane
