// The EMF, WMF, BMP and JPEG engines driven as the conversion driver drives
// them: file names, picture sizes at the output scale, each format's header,
// the pixels of a filled rectangle read back, the format the file name
// chooses, the writers' settings, errors on unwritable names, and peers
// (Qt's readers, wmf2svg) reading the files.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/zpDocUtils.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpWmfWriter.h"
#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpMetafile.h"
#include "tests/engine/engine_test_support.h"
#include "tests/writers/writer_test_support.h"
#include "writers/zpBMPEng.h"
#include "writers/zpJPEGEng.h"
#include "writers/zpMetafileEng.h"

namespace tolvane {
namespace {

using enginetest::TTempDir;
using namespace writertest;

// The four engines under test; each case below switches on it to pick the checks that fit its
// format.
enum class TKind { kEMF, kWMF, kBMP, kJPEG };

struct TEngineCase {
    TKind Kind;
    const char* Extension;
};

// Each engine paired with the extension it reports before anything is set; the first test checks
// FileExtension against it and builds the expected output names from it.
constexpr TEngineCase kEngines[] = {
    {TKind::kEMF, "emf"}, {TKind::kWMF, "wmf"}, {TKind::kBMP, "bmp"}, {TKind::kJPEG, "jpg"}};

// Hands back a fresh engine that the caller owns. The final nullptr is reached only for a value
// outside the four enumerators.
std::unique_ptr<TzpCustomGraphicsEngine> MakeEngine(TKind kind) {
    switch (kind) {
    case TKind::kEMF: return std::make_unique<TzpEMFEngine>();
    case TKind::kWMF: return std::make_unique<TzpWMFEngine>();
    case TKind::kBMP: return std::make_unique<TzpBMPEngine>();
    case TKind::kJPEG: return std::make_unique<TzpJPEGEngine>();
    }
    return nullptr;
}

// The brush colour is set first because FillRect paints with the canvas's current brush. Swapping
// the two lines would fill with whatever colour the previous call left.
void Fill(TzpCustomDocumentEngine& engine, TColor colour, const TzpRect& rect) {
    engine.Canvas()->Brush().SetColor(colour);
    engine.Canvas()->FillRect(rect);
}

// Little-endian read, low byte first: bytes 0x34 0x12 give 0x1234. Because at() is used, a read
// past the end throws std::out_of_range instead of reading beyond the buffer.
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
// Two little-endian halves, the low one first, so bytes 01 00 02 00 give 0x00020001.
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (std::uint32_t{U16(b, at + 2)} << 16); }
// The signed view of the same bits, so 0xFFFF reads as -1 and negative coordinates keep their
// sign.
std::int16_t I16(const Bytes& b, std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); }
std::int32_t I32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

// Takes a file as enhanced only when it has at least 88 bytes, record type 1 at offset 0 and the
// expected signature value at offset 40.
bool IsEmf(const Bytes& b) { return b.size() >= 88 && U32(b, 0) == 1 && U32(b, 40) == 0x464D4520; }

// What a placeable Windows metafile says about itself.
struct TWmfFacts {
    // Width and height of the placeable header's bounding box: right minus left and bottom minus
    // top.
    std::int16_t Right = 0, Bottom = 0;
    std::uint16_t Inch = 0;
    // True when the XOR of the header's first ten 16-bit words equals the stored checksum and the
    // box starts at 0,0.
    bool ChecksumOk = false;
    bool ChainOk = false;  // records up to an end record that closes the file
    // The low 24 bits of the colour in each brush-creation record, in record order.
    std::vector<std::uint32_t> BrushColours;
};

TWmfFacts ReadWmf(const Bytes& b) {
    TWmfFacts facts;
    // A file that is too short or lacks the placeable key leaves every fact at its default, so
    // ChecksumOk and ChainOk stay false and the callers' checks fail.
    if (b.size() < kPlaceableHeaderSize + kWmfHeaderSize || U32(b, 0) != kPlaceableKey) return facts;
    // Offsets 6, 8, 10 and 12 hold left, top, right and bottom. A box from 0 to 816 gives Right
    // 816.
    facts.Right = static_cast<std::int16_t>(I16(b, 10) - I16(b, 6));
    facts.Bottom = static_cast<std::int16_t>(I16(b, 12) - I16(b, 8));
    facts.Inch = U16(b, 14);
    std::uint16_t sum = 0;
    // The ten words at bytes 0 to 19 are XORed together; the checksum itself sits at byte 20 and
    // is not included.
    for (std::size_t i = 0; i < 20; i += 2) sum ^= U16(b, i);
    facts.ChecksumOk = sum == U16(b, 20) && I16(b, 6) == 0 && I16(b, 8) == 0;
    // Records start right after the placeable header and the standard header.
    std::size_t pos = kPlaceableHeaderSize + kWmfHeaderSize;
    while (pos + 6 <= b.size()) {
        // Each record begins with its size counted in 16-bit words, so doubling it gives bytes.
        // The product is widened to 64 bits so a huge count cannot wrap.
        const std::uint64_t size = std::uint64_t{U32(b, pos)} * 2;
        const std::uint16_t function = U16(b, pos + 4);
        // A size under 6 cannot hold the size and function fields, and a size of 0 would never
        // advance pos. A record running past the end also stops the walk. Either way ChainOk stays
        // false.
        if (size < 6 || size > b.size() - pos) break;
        // The colour reference lies at byte 8 of the record, after the size, the function and the
        // 2-byte style. The mask drops its top byte.
        if (function == META_CREATEBRUSHINDIRECT && size >= 14) facts.BrushColours.push_back(U32(b, pos + 8) & 0xFFFFFF);
        pos += size;
        // The chain counts as intact only when the end record finishes exactly at the last byte of
        // the file; any trailing bytes leave ChainOk false.
        if (function == META_EOF) {
            facts.ChainOk = pos == b.size();
            break;
        }
    }
    return facts;
}

// The JPEG's frame marker (0xC0 baseline, 0xC2 progressive) and whether every
// quantisation value is 1 (quality 100).
struct TJpegFacts {
    // Stays 0 when no baseline or progressive frame marker comes before the scan.
    int Frame = 0;
    // Starts true, so a file without tables would still pass this check; Tables lets the caller
    // require at least one.
    bool AllOnes = true;
    int Tables = 0;
};

TJpegFacts ReadJpeg(const Bytes& b) {
    TJpegFacts facts;
    // Skips the two-byte start-of-image marker. The loop stops at the first byte that is not a
    // 0xFF marker prefix.
    std::size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        const int marker = b[pos + 1];
        // The big-endian segment length counts its own two bytes but not the marker, which is why
        // pos moves on by 2 + length.
        const std::size_t length = (std::size_t{b[pos + 2]} << 8) | b[pos + 3];
        if (marker == 0xDA) break;  // the scan follows
        if (marker == 0xC0 || marker == 0xC2) facts.Frame = marker;
        if (marker == 0xDB) {
            // Walks every table inside the segment. Each table is one precision/id byte followed
            // by 64 one-byte values, so 65 bytes. A segment with length 132 holds two tables: 2 +
            // 2 × 65.
            for (std::size_t t = pos + 4; t + 65 <= pos + 2 + length; t += 65) {
                ++facts.Tables;
                for (std::size_t i = 1; i <= 64; ++i) facts.AllOnes = facts.AllOnes && b[t + i] == 1;
            }
        }
        pos += 2 + length;
    }
    return facts;
}

// The picture a file shows: decoded (BMP, JPEG) or played (EMF).
QImage Picture(TKind kind, const std::string& path) {
    // Qt has no enhanced-metafile reader, so an EMF is played onto a bitmap of the metafile's own
    // size. The other formats are decoded by Qt from the file.
    if (kind == TKind::kEMF) {
        TMetafile metafile;
        EXPECT_TRUE(metafile.LoadFromBytes(ReadBytes(path))) << path;
        TBitmap bitmap(metafile.Width(), metafile.Height());
        metafile.Draw(bitmap.Canvas().Handle(), {0, 0, bitmap.Width(), bitmap.Height()});
        return bitmap.Image();
    }
    // When Qt cannot read the file this returns a null image, whose size then fails the caller's
    // size assertion.
    return QImage(QString::fromStdString(path));
}

// Within 12 of each channel (JPEG's loss; the others match exactly).
bool Near(QRgb a, QRgb b) {
    // Compares each channel separately; for example, red 255 against a decoded 246 passes, and 240
    // fails.
    return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12 && std::abs(qBlue(a) - qBlue(b)) <= 12;
}

// A metafile engine whose file extension the test chooses.
template <class TEngine>
class TRenamed : public TEngine {
public:
    // Changes the extension after the base engine is constructed, so the output name and the
    // metafile format follow the test's choice and not the engine's default.
    explicit TRenamed(const std::string& extension) { this->SetFileExtension(extension); }
};

// std::system returns 0 only when the shell finds the command. The peer check is skipped when
// wmf2svg is missing.
bool HaveWmf2svg() { return std::system("command -v wmf2svg >/dev/null 2>&1") == 0; }

std::string Wmf2svg(const std::string& wmf) {
    const std::string svg = wmf + ".svg";
    // The SVG is written beside the WMF, read, then removed. A failed run returns an empty string,
    // so the caller's find and regex fail and print the start of that string.
    if (std::system(("wmf2svg --maxwidth=10000 --maxheight=10000 -o '" + svg + "' '" + wmf + "' 2>/dev/null").c_str()) != 0) return {};
    const Bytes text = ReadBytes(svg);
    std::filesystem::remove(svg);
    return std::string(text.begin(), text.end());
}

TEST(PictureEngines, TwoLetterPagesAtTheOutputScale) {
    for (const TEngineCase& c : kEngines) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::string(c.Extension) + " x" + std::to_string(scale));
            TTempDir dir;
            const std::unique_ptr<TzpCustomGraphicsEngine> engine = MakeEngine(c.Kind);
            EXPECT_EQ(engine->FileExtension(), c.Extension);
            // The ".pdf" in the name is not kept: pages come out as name1 and name2 with the
            // engine's own extension.
            Prepare(*engine, dir / "name.pdf");
            engine->Page().SetPaperSize(TzpPaperSize::Letter);
            // The scale multiplies the picture size. Letter is 816 × 1056 pixels at scale 1 and
            // 1632 × 2112 at scale 2.
            engine->SetScaleX(scale);
            engine->SetScaleY(scale);
            engine->BeginDoc();
            Fill(*engine, clRed, {100, 100, 300, 150});
            engine->NewPage();
            Fill(*engine, clBlue, {400, 400, 500, 500});
            engine->EndDoc();

            const std::string ext = std::string(".") + c.Extension;
            const std::vector<std::string> files{dir / ("name1" + ext), dir / ("name2" + ext)};
            ASSERT_EQ(engine->OutputFiles(), files);
            // 8.5 × 11 inches at 96 pixels per inch gives 816 × 1056.
            const int width = 816 * scale, height = 1056 * scale;
            const Bytes first = ReadBytes(files[0]);
            switch (c.Kind) {
            case TKind::kEMF: {
                ASSERT_TRUE(IsEmf(first));
                const TzpEnhMetafile emf = TzpEnhMetafile::FromBytes(first);
                const TzpEmfHeader& h = emf.Header();
                EXPECT_EQ(emf.WidthPixels(), width);
                EXPECT_EQ(emf.HeightPixels(), height);
                // The frame in 0.01 mm at 96 pixels per inch; the page's background spans the bounds.
                EXPECT_EQ(h.Frame.left, 0);
                EXPECT_EQ(h.Frame.top, 0);
                // For example, at scale 1 the right edge is 816 × 2540 / 96 = 21590. The tolerance
                // of 1 absorbs rounding.
                EXPECT_NEAR(h.Frame.right, width * 2540 / 96, 1);
                EXPECT_NEAR(h.Frame.bottom, height * 2540 / 96, 1);
                EXPECT_EQ(h.Bounds.left, 0);
                EXPECT_EQ(h.Bounds.top, 0);
                // The bounds are inclusive, so the last pixel column is width − 1, for example
                // 815.
                EXPECT_NEAR(h.Bounds.right, width - 1, 1);
                EXPECT_NEAR(h.Bounds.bottom, height - 1, 1);
                break;
            }
            case TKind::kWMF: {
                const TWmfFacts wmf = ReadWmf(first);
                EXPECT_TRUE(wmf.ChecksumOk);
                EXPECT_TRUE(wmf.ChainOk);
                // With 96 units per inch, header units equal pixels, so the extents match the page
                // in pixels.
                EXPECT_EQ(wmf.Right, width);
                EXPECT_EQ(wmf.Bottom, height);
                EXPECT_EQ(wmf.Inch, 96);
                // Colour references hold red in the low byte: page 1 has a red brush, no blue one.
                EXPECT_NE(std::find(wmf.BrushColours.begin(), wmf.BrushColours.end(), 0x0000FFu), wmf.BrushColours.end());
                EXPECT_EQ(std::find(wmf.BrushColours.begin(), wmf.BrushColours.end(), 0xFF0000u), wmf.BrushColours.end());
                if (HaveWmf2svg()) {
                    // A peer sees the page's size and the red rectangle where it was
                    // drawn (within the pixel or so its own rounding of the edges takes).
                    const std::string svg = Wmf2svg(files[0]);
                    EXPECT_NE(svg.find("width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\""),
                              std::string::npos)
                        << svg.substr(0, 400);
                    std::smatch rect;
                    ASSERT_TRUE(std::regex_search(
                        svg, rect,
                        std::regex(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)"\s*style="[^"]*fill:red)re")))
                        << svg.substr(0, 1200);
                    // The red fill spans 100,100 to 300,150, so the expected values are x 100, y
                    // 100, width 200 and height 50, each times the scale.
                    EXPECT_NEAR(std::stod(rect[1]), 100 * scale, 2);
                    EXPECT_NEAR(std::stod(rect[2]), 100 * scale, 2);
                    EXPECT_NEAR(std::stod(rect[3]), 200 * scale, 2);
                    EXPECT_NEAR(std::stod(rect[4]), 50 * scale, 2);
                }
                // This continue leaves the switch and moves on to the next scale, skipping the
                // pixel checks below.
                continue;  // no picture to read back
            }
            case TKind::kBMP:
                // 54 bytes is the 14-byte file header plus the 40-byte info header. Width sits at
                // 18, height at 22 and bit count at 28.
                ASSERT_GE(first.size(), 54u);
                EXPECT_EQ(first[0], 'B');
                EXPECT_EQ(first[1], 'M');
                EXPECT_EQ(I32(first, 18), width);
                EXPECT_EQ(I32(first, 22), height);
                EXPECT_EQ(U16(first, 28), 24);
                break;
            case TKind::kJPEG: {
                const TJpegFacts jpeg = ReadJpeg(first);
                EXPECT_EQ(jpeg.Frame, 0xC0);  // baseline
                EXPECT_GE(jpeg.Tables, 1);
                EXPECT_TRUE(jpeg.AllOnes);  // quality 100
                break;
            }
            }
            const QImage one = Picture(c.Kind, files[0]), two = Picture(c.Kind, files[1]);
            ASSERT_EQ(one.size(), QSize(width, height));
            ASSERT_EQ(two.size(), QSize(width, height));
            // The first three probes lie inside the red rectangle at 100..300 × 100..150: its
            // centre and points a few pixels in from two corners.
            EXPECT_PRED2(Near, one.pixel(200 * scale, 125 * scale), qRgb(255, 0, 0));
            EXPECT_PRED2(Near, one.pixel(102 * scale, 102 * scale), qRgb(255, 0, 0));
            EXPECT_PRED2(Near, one.pixel(297 * scale, 147 * scale), qRgb(255, 0, 0));
            // Points just left of and just below the rectangle must stay white, so its edges are
            // not widened.
            EXPECT_PRED2(Near, one.pixel(96 * scale, 125 * scale), qRgb(255, 255, 255));
            EXPECT_PRED2(Near, one.pixel(200 * scale, 154 * scale), qRgb(255, 255, 255));
            // Page 2's blue square sits here. Page 1 being white at this point and page 2 being
            // white at the red spot show that each page starts blank.
            EXPECT_PRED2(Near, one.pixel(450 * scale, 450 * scale), qRgb(255, 255, 255));
            EXPECT_PRED2(Near, two.pixel(450 * scale, 450 * scale), qRgb(0, 0, 255));
            EXPECT_PRED2(Near, two.pixel(200 * scale, 125 * scale), qRgb(255, 255, 255));
        }
    }
}

TEST(PictureEngines, TheFileNameChoosesTheMetafileFormat) {
    struct TCase {
        TKind Kind;
        const char* Extension;  // set on the engine
        bool ToStream;
        bool Placeable;  // else enhanced
    };
    // The extension decides the format, whichever engine class is used: "WmF" on the EMF engine
    // gives a placeable file, and "emf" on the WMF engine gives an enhanced one. The match ignores
    // case, yet "wmfx" does not count as wmf. The one stream case, "WMF", gives an enhanced file.
    const TCase cases[] = {
        {TKind::kWMF, "wmf", false, true},  {TKind::kWMF, "emf", false, false}, {TKind::kWMF, "WMF", true, false},
        {TKind::kEMF, "WmF", false, true},  {TKind::kEMF, "wmfx", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Extension) + (c.ToStream ? " stream" : ""));
        TTempDir dir;
        std::unique_ptr<TzpMetafileEngine> engine;
        if (c.Kind == TKind::kWMF)
            engine = std::make_unique<TRenamed<TzpWMFEngine>>(c.Extension);
        else
            engine = std::make_unique<TRenamed<TzpEMFEngine>>(c.Extension);
        Prepare(*engine, dir / "pic");
        engine->Preferences().OutputToUserStream = c.ToStream;
        // A 40 × 30 page, so the placeable extents or the enhanced width can be compared with
        // these numbers.
        SizePage(*engine, 40, 30);
        engine->BeginDoc();
        Fill(*engine, clRed, {5, 5, 20, 20});
        engine->EndDoc();
        // Read first for the stream cases. When output goes to files it is replaced by the written
        // file's bytes.
        Bytes file = engine->UserStream();
        if (!c.ToStream) {
            // The file name keeps the extension exactly as it was set, case included.
            ASSERT_EQ(engine->OutputFiles(), std::vector<std::string>{dir / (std::string("pic1.") + c.Extension)});
            file = ReadBytes(engine->OutputFiles()[0]);
        } else {
            EXPECT_TRUE(engine->OutputFiles().empty());
            // Writing to the stream must leave no file behind in the folder.
            EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
        }
        if (c.Placeable) {
            const TWmfFacts wmf = ReadWmf(file);
            EXPECT_TRUE(wmf.ChecksumOk);
            EXPECT_EQ(wmf.Right, 40);
            EXPECT_EQ(wmf.Bottom, 30);
        } else {
            ASSERT_TRUE(IsEmf(file));
            EXPECT_EQ(TzpEnhMetafile::FromBytes(file).WidthPixels(), 40);
        }
    }
}

TEST(PictureEngines, RasterSettings) {
    // A dark and a light grey square: black and white in a monochrome picture.
    struct TCase {
        const char* Name;
        TKind Kind;
        std::function<void(TzpCustomGraphicsEngine&)> Setup;
        int Frame;     // JPEG: 0xC0 or 0xC2
        int BitCount;  // BMP
        bool Monochrome;
    };
    // BMP keeps 24 bits unless monochrome, which gives 1 bit. Monochrome JPEG stays baseline. Only
    // the "quality 50" case is expected to have quantisation values other than 1.
    const TCase cases[] = {
        {"bmp", TKind::kBMP, [](TzpCustomGraphicsEngine&) {}, 0, 24, false},
        {"bmp mono", TKind::kBMP, [](TzpCustomGraphicsEngine& e) { e.SetMonochrome(true); }, 0, 1, true},
        {"jpeg mono", TKind::kJPEG, [](TzpCustomGraphicsEngine& e) { e.SetMonochrome(true); }, 0xC0, 0, true},
        {"jpeg progressive", TKind::kJPEG,
         [](TzpCustomGraphicsEngine& e) { dynamic_cast<TzpJPEGEngine&>(e).SetProgressiveEncoding(true); }, 0xC2, 0, false},
        {"jpeg quality 50", TKind::kJPEG, [](TzpCustomGraphicsEngine& e) { dynamic_cast<TzpJPEGEngine&>(e).SetQuality(50); },
         0xC0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::unique_ptr<TzpCustomGraphicsEngine> engine = MakeEngine(c.Kind);
        Prepare(*engine, dir / "raster");
        c.Setup(*engine);
        SizePage(*engine, 64, 32);
        engine->BeginDoc();
        // Equal channels make the grey independent of the colour's byte order.
        Fill(*engine, TColor(0x404040), {0, 0, 32, 32});
        Fill(*engine, TColor(0xA0A0A0), {32, 0, 64, 32});
        engine->EndDoc();
        ASSERT_EQ(engine->OutputFiles().size(), 1u);
        const Bytes file = ReadBytes(engine->OutputFiles()[0]);
        if (c.Kind == TKind::kBMP) {
            EXPECT_EQ(U16(file, 28), c.BitCount);
        } else {
            const TJpegFacts jpeg = ReadJpeg(file);
            EXPECT_EQ(jpeg.Frame, c.Frame);
            // Every JPEG case except the quality one keeps the default quality, so its tables are
            // all ones; the case's name alone decides which is expected.
            EXPECT_EQ(jpeg.AllOnes, std::string(c.Name).find("quality") == std::string::npos);
        }
        const QImage picture = Picture(c.Kind, engine->OutputFiles()[0]);
        ASSERT_EQ(picture.size(), QSize(64, 32));
        const QRgb dark = c.Monochrome ? qRgb(0, 0, 0) : qRgb(0x40, 0x40, 0x40);
        const QRgb light = c.Monochrome ? qRgb(255, 255, 255) : qRgb(0xA0, 0xA0, 0xA0);
        EXPECT_PRED2(Near, picture.pixel(16, 16), dark);
        EXPECT_PRED2(Near, picture.pixel(48, 16), light);
    }
}

TEST(PictureEngines, UnwritableNameDeletesTheWrittenPages) {
    for (const TEngineCase& c : kEngines) {
        SCOPED_TRACE(c.Extension);
        TTempDir dir;
        const std::unique_ptr<TzpCustomGraphicsEngine> engine = MakeEngine(c.Kind);
        Prepare(*engine, dir / "out");
        // Each page is written out as soon as NewPage closes it, so page 1's file exists before
        // page 2 is named.
        engine->Preferences().ProcessAfterEachPage = true;
        // Only page 2 gets a name inside folders that do not exist; every other page keeps the
        // default name.
        engine->OnNeedFileName = [&](TzpCustomDocumentEngine&, std::string& name, int page) {
            if (page == 2) name = dir / "missing/folder/name";
        };
        SizePage(*engine, 20, 20);
        engine->BeginDoc();
        engine->NewPage();
        EXPECT_TRUE(std::filesystem::exists(dir / ("out1." + engine->FileExtension())));
        // The failure on page 2 throws, sets the error status and closes the document.
        EXPECT_THROW(engine->NewPage(), EFileCreateError);
        EXPECT_EQ(engine->Status(), esFileError);
        EXPECT_FALSE(engine->DocumentOpen());
        // Page 1's file, already written, is deleted as well: no output is listed and the folder
        // ends empty.
        EXPECT_TRUE(engine->OutputFiles().empty());
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

}  // namespace
}  // namespace tolvane
