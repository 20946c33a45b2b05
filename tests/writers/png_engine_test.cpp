// The PNG engine driven as the conversion driver drives it: pages drawn on
// the page canvas through the drawing surface and the canvas, written as
// PNG files. Checked: file names and count, picture sizes, the chunks, the
// pixels of shapes, clipped fills, even-odd fills, text and images against a
// direct rendering at the output resolution, errors on unwritable names,
// and agreement with pngcheck.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/zpDocUtils.h"
#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "tests/engine/engine_test_support.h"
#include "tests/writers/writer_test_support.h"
#include "writers/zpPNGEng.h"

namespace tolvane {
namespace {

using enginetest::TTempDir;
using writertest::Prepare;
using writertest::ReadBytes;
using writertest::SizePage;

struct TChunk {
    std::string Type;
    Bytes Data;
};

// Reads four bytes most significant first, the order PNG uses for chunk lengths and CRCs. For
// example, the bytes 0, 0, 3, 0x30 give 816. The caller must make sure four bytes are readable at
// p.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The chunks of a PNG file, each CRC checked with zlib's.
std::vector<TChunk> Chunks(const Bytes& file) {
    // Stays empty when the signature check fails, so callers that assert it is non-empty stop at
    // once.
    std::vector<TChunk> chunks;
    const Bytes signature{137, 80, 78, 71, 13, 10, 26, 10};
    // Compares the file's first eight bytes with the PNG signature. A shorter file is rejected
    // before std::equal could read past its end.
    if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    // Each chunk takes 4 length bytes, 4 type bytes, its data and a 4-byte CRC, so at least 12
    // bytes must remain. A tail shorter than that is ignored without a failure.
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::uint32_t length = BigEndian32(&file[pos]);
        // Written as a subtraction so that a huge stored length cannot overflow pos + 12 + length.
        // The loop condition already keeps size - pos - 12 from going below zero.
        if (file.size() - pos - 12 < length) {
            ADD_FAILURE() << "chunk past the end";
            break;
        }
        const std::uint8_t* typeAndData = &file[pos + 4];
        // The CRC covers the type and the data but not the length field, hence the start at pos +
        // 4 and the length + 4 bytes.
        const auto crc = static_cast<std::uint32_t>(crc32(0, typeAndData, length + 4));
        // The stored CRC sits right after the data.
        EXPECT_EQ(BigEndian32(typeAndData + 4 + length), crc);
        // The length and the CRC are dropped. A chunk keeps only its four-letter type and its data
        // bytes.
        chunks.push_back({std::string(reinterpret_cast<const char*>(typeAndData), 4),
                          Bytes(typeAndData + 4, typeAndData + 4 + length)});
        pos += 12 + length;
    }
    return chunks;
}

// The chunk types in order, a run of IDAT chunks written once.
std::string Order(const std::vector<TChunk>& chunks) {
    // Builds a space-separated list of types. For example, IHDR IDAT IDAT IDAT IEND gives "IHDR
    // IDAT IEND", so the expected orders do not depend on how the encoder splits its image data.
    std::string out;
    // Skips an IDAT only when the text built so far already ends in IDAT. An IDAT after another
    // chunk type is listed again.
    for (const TChunk& c : chunks)
        if (!(c.Type == "IDAT" && out.size() >= 4 && out.compare(out.size() - 4, 4, "IDAT") == 0))
            out += (out.empty() ? "" : " ") + c.Type;
    return out;
}

// Asks the shell whether pngcheck is on the path. Exit status 0 means it was found.
bool HavePngcheck() { return std::system("command -v pngcheck >/dev/null 2>&1") == 0; }

// pngcheck's verdict on every file (nothing when pngcheck is missing).
void ExpectPngcheckPasses(const std::vector<std::string>& files) {
    // Missing pngcheck counts as a pass here. Only FilesPassPngcheck reports it as a skip.
    if (!HavePngcheck()) return;
    for (const std::string& file : files) {
        // Single quotes keep the temporary path one shell word. -q leaves only the exit status,
        // which must be 0 for a valid file.
        EXPECT_EQ(std::system(("pngcheck -q '" + file + "' >/dev/null 2>&1").c_str()), 0) << file;
    }
}

// A page as the renderer draws one, in page pixels: a filled rectangle, an
// even-odd ring, a fill clipped to a square, text and a two-colour image.
void DrawTestPage(TGPGraphics& g) {
    // Pure colours, so pixel checks can compare exact RGB values.
    const TGPSolidBrush red(MakeColor(255, 0, 0)), blue(MakeColor(0, 0, 255)), green(MakeColor(0, 160, 0));
    // Arguments are x, y, width, height, so the red block covers x 100..300 and y 100..150. The
    // sample at (200, 125) lies inside it.
    g.FillRectangle(&red, 100, 100, 200, 50);
    // In alternate (even-odd) mode the inner square, 425..475 on both axes, is covered twice and
    // stays unpainted. So (450, 150) stays white while (410, 150) is blue.
    TGPGraphicsPath ring(FillModeAlternate);
    ring.AddRectangle(400, 100, 100, 100);
    ring.AddRectangle(425, 125, 50, 50);
    g.FillPath(&blue, &ring);
    // The green fill, 50..350 square, is far larger than the clip, so only 100..200 shows. (150,
    // 450) is green; (80, 450) and (250, 450) stay white.
    g.SetClip(TGPRectF{100, 400, 100, 100});
    g.FillRectangle(&green, 50, 350, 300, 300);
    // Cleared so that the text and the image below are not cut by the square.
    g.ResetClip();
    const TGPFont font(u"Arial", 20, FontStyleRegular, UnitPixel);
    const TGPSolidBrush black(MakeColor(0, 0, 0));
    // A fractional origin checks that sub-pixel positions reach the page. The text lands in rows
    // 600..630, the band the comparison below treats as text.
    g.DrawString(u"The quick brown fox jumps over the lazy dog 0123456789", -1, &font, TGPPointF{100.25f, 600.5f},
                 nullptr, &black);
    // A 40 × 20 bitmap, left half yellow and right half teal. It is stretched to 80 × 40 at (600,
    // 700), so yellow covers x 600..640 and teal 640..680, where the samples 620 and 660 fall.
    TBitmap picture(40, 20);
    picture.Canvas().Brush().SetColor(clYellow);
    picture.Canvas().FillRect({0, 0, 20, 20});
    picture.Canvas().Brush().SetColor(clTeal);
    picture.Canvas().FillRect({20, 0, 40, 20});
    const TGPImage image(picture.SaveToBmp());
    g.DrawImage(&image, TGPRect{600, 700, 80, 40}, 0, 0, 40, 20);
}

// Turns page coordinates into output pixels by multiplying by the scale and truncating. The alpha
// byte is masked off so only the colour is compared.
QRgb At(const QImage& image, double scale, double x, double y) {
    return image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)) & 0xFFFFFF;
}

TEST(PNGEngine, ScaledPagesMatchADirectRenderingAtTheOutputResolution) {
    for (const double scale : {1.0, 2.0}) {
        TTempDir dir;
        TzpPNGEngine engine;
        // With the name page.pdf.png, the page number goes before the last extension, giving
        // page.pdf1.png and page.pdf2.png as checked below.
        Prepare(engine, dir / "page.pdf.png");
        // Letter paper gives 816 × 1056 pixels at scale 1, multiplied by the scale on both axes.
        engine.Page().SetPaperSize(TzpPaperSize::Letter);
        engine.SetScaleX(scale);
        engine.SetScaleY(scale);
        engine.BeginDoc();
        {
            // The block ends the graphics object before NewPage begins the second page.
            TGPGraphics g(engine.Canvas()->Handle());
            DrawTestPage(g);
        }
        engine.NewPage();
        // A red circle with no outline for page 2. Its centre (250, 250) is red. (205, 205) lies
        // about 64 pixels from the centre, outside the radius of 50 but inside the bounding box,
        // so it must stay white.
        engine.Canvas()->Brush().SetColor(clRed);
        engine.Canvas()->Pen().SetStyle(TPenStyle::psClear);
        engine.Canvas()->Ellipse(200, 200, 300, 300);
        engine.EndDoc();

        const std::vector<std::string> files{dir / "page.pdf1.png", dir / "page.pdf2.png"};
        ASSERT_EQ(engine.OutputFiles(), files) << scale;
        ExpectPngcheckPasses(files);
        const QImage out(QString::fromStdString(files[0]));
        ASSERT_EQ(out.width(), 816 * scale);
        ASSERT_EQ(out.height(), 1056 * scale);

        EXPECT_EQ(At(out, scale, 200, 125), 0xFF0000u);  // the rectangle
        EXPECT_EQ(At(out, scale, 450, 150), 0xFFFFFFu);  // the hole of the ring
        EXPECT_EQ(At(out, scale, 410, 150), 0x0000FFu);  // the ring
        EXPECT_EQ(At(out, scale, 150, 450), 0x00A000u);  // inside the clip
        EXPECT_EQ(At(out, scale, 80, 450), 0xFFFFFFu);   // outside it
        EXPECT_EQ(At(out, scale, 250, 450), 0xFFFFFFu);
        EXPECT_EQ(At(out, scale, 620, 720), 0xFFFF00u);  // the image's yellow half
        EXPECT_EQ(At(out, scale, 660, 720), 0x008080u);  // and its teal half
        // Edges are sharp at the output resolution: at most one pixel between
        // white and red across the rectangle's left and bottom edges, not the
        // blur of a page painted at 96 dpi and stretched.
        const auto edge = [&](bool vertical, int& between) {
            // Across the left edge at y = 125, or the bottom edge at x = 200.
            between = 0;
            // Holds the first position whose colour differs from the pixel before it, or -1 if
            // none does. between counts pixels that are neither white nor red.
            int change = -1;
            QRgb last = 0;
            // A horizontal scan runs x 90..110 across the left edge at 100. A vertical scan runs y
            // 140..160 across the bottom edge at 150. Both are measured in output pixels.
            for (int k = static_cast<int>((vertical ? 140 : 90) * scale); k < (vertical ? 160 : 110) * scale; ++k) {
                const QRgb p = (vertical ? out.pixel(static_cast<int>(200 * scale), k)
                                         : out.pixel(k, static_cast<int>(125 * scale))) & 0xFFFFFF;
                if (p != 0xFFFFFF && p != 0xFF0000) ++between;
                // The first sample only seeds last, so its starting value of 0 never counts as a
                // change.
                if (change < 0 && k > (vertical ? 140 : 90) * scale && p != last) change = k;
                last = p;
            }
            return change;
        };
        int between = 0;
        // The page's pixel centres lie on whole page pixels: edges move half a page pixel.
        EXPECT_NEAR(edge(false, between), 100.5 * scale, 0.5) << scale;
        EXPECT_LE(between, 1) << scale;
        EXPECT_NEAR(edge(true, between), 150.5 * scale, 0.5) << scale;
        EXPECT_LE(between, 1) << scale;

        // The same drawing straight onto a picture of the output size, moved
        // by the same half page pixel.
        QImage direct(out.width(), out.height(), QImage::Format_RGB32);
        direct.fill(Qt::white);
        {
            // The same drawing is sent through a device context over direct, bypassing the engine.
            TzpBitmapDC dc(direct);
            TGPGraphics g(dc);
            g.ScaleTransform(static_cast<float>(scale), static_cast<float>(scale));
            // The shift is 0 at scale 1 and 0.25 at scale 2. It is applied in the transform
            // together with the scaling, which puts direct's edges where the engine's output has
            // them.
            const float shift = static_cast<float>(0.5 - 0.5 / scale);
            g.TranslateTransform(shift, shift);
            DrawTestPage(g);
        }
        // Setting this variable keeps both pictures for inspection by eye. It does not affect the
        // checks.
        if (std::getenv("TOLVANE_KEEP_PICTURES") != nullptr) {
            out.save(QString::fromStdString("/tmp/engine-out-" + std::to_string(scale) + ".png"));
            direct.save(QString::fromStdString("/tmp/engine-direct-" + std::to_string(scale) + ".png"));
        }
        // Text must agree closely (same faces, sizes and per-character
        // advances); shapes differ only along the clip's and the image's
        // edges, which the page holds in whole page pixels.
        int ink = 0, differing = 0, textInk = 0, textDiffering = 0;
        // Index 0 holds the rightmost dark text pixel of the engine's output, index 1 that of
        // direct.
        int textRight[2] = {0, 0};
        for (int y = 0; y < out.height(); ++y) {
            const bool textRow = y >= 600 * scale && y < 630 * scale;
            for (int x = 0; x < out.width(); ++x) {
                const QRgb a = out.pixel(x, y), b = direct.pixel(x, y);
                const bool inked = (b & 0xFFFFFF) != 0xFFFFFF;
                // d is the largest difference over the three channels, so a change in a single
                // channel is enough to count.
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                ink += inked;
                // Shapes are allowed a looser threshold (96) than text (64), since clip and image
                // edges may move by a pixel.
                differing += d > 96;
                if (!textRow) continue;
                textInk += inked;
                textDiffering += d > 64;
                if (qGray(a) < 128) textRight[0] = std::max(textRight[0], x);
                if (qGray(b) < 128) textRight[1] = std::max(textRight[1], x);
            }
        }
        // Ensures there is enough ink that the ratio checks cannot pass on a nearly blank page;
        // the bound grows with the area, scale squared.
        EXPECT_GT(ink, 30000 * scale * scale);
        // Fewer than 2% of inked pixels may differ strongly.
        EXPECT_LT(differing, ink / 50) << "scale " << scale << ": " << differing << " of " << ink;
        EXPECT_GT(textInk, 2000 * scale * scale);
        // Text is held tighter: under 1% of its inked pixels.
        EXPECT_LT(textDiffering, textInk / 100) << "scale " << scale << ": " << textDiffering << " of " << textInk;
        // Checks that the text line really reached beyond x = 500 before the ends are compared.
        EXPECT_GT(textRight[1], 500 * scale);
        // Both renderings must end the line within one pixel of each other, which checks the total
        // advance.
        EXPECT_NEAR(textRight[0], textRight[1], 1) << scale;

        const QImage second(QString::fromStdString(files[1]));
        EXPECT_EQ(At(second, scale, 250, 250), 0xFF0000u);
        EXPECT_EQ(At(second, scale, 205, 205), 0xFFFFFFu);  // outside the circle
    }
}

TEST(PNGEngine, TextKeepsThePagesCharacterAdvances) {
    // Letters spread far wider than the font's own advances stay where the page put them.
    for (const double scale : {1.0, 2.0, 3.125}) {
        TTempDir dir;
        TzpPNGEngine engine;
        Prepare(engine, dir / "text");
        // At scale 3.125 the width becomes lround(750.0) = 750.
        SizePage(engine, 240, 50);
        engine.SetScaleX(scale);
        engine.SetScaleY(scale);
        engine.BeginDoc();
        TzpDeviceContext& dc = engine.Canvas()->Handle();
        TzpLogFont font;
        font.Height = -20;
        font.FaceName = u"Arial";
        dc.SetFont(font);
        // A transparent background leaves only the glyphs dark, so runs of dark columns mark the
        // letters.
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGBColor(0, 0, 0));
        const std::int32_t dx[] = {40, 40, 40, 40};
        dc.ExtTextOut({20, 10}, 0, nullptr, u"IIII", dx);
        engine.EndDoc();
        ASSERT_EQ(engine.OutputFiles().size(), 1u);
        const QImage out(QString::fromStdString(engine.OutputFiles()[0]));
        ASSERT_EQ(out.width(), static_cast<int>(std::lround(240 * scale)));
        // The left edges of the dark column runs.
        std::vector<int> starts;
        bool inRun = false;
        // A column counts as dark if any pixel in it has a grey value below 128. A start is
        // recorded at each change from light to dark.
        for (int x = 0; x < out.width(); ++x) {
            bool dark = false;
            for (int y = 0; y < out.height() && !dark; ++y) dark = qGray(out.pixel(x, y)) < 128;
            if (dark && !inRun) starts.push_back(x);
            inRun = dark;
        }
        ASSERT_EQ(starts.size(), 4u) << scale;
        // At scale 3.125 neighbouring starts must lie 125 ± 1 output pixels apart.
        for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 40 * scale, 1) << scale;
        // The origin is x = 20 and the glyph's bearing adds about 2. At scale 3.125 the expected
        // range is 68.75 ± 6.25.
        EXPECT_NEAR(starts[0], 22 * scale, 2 * scale) << scale;  // the letter's left bearing is about 2 pixels
    }
}

TEST(PNGEngine, ClippedTextStaysInItsRectangle) {
    TTempDir dir;
    TzpPNGEngine engine;
    Prepare(engine, dir / "clip");
    SizePage(engine, 200, 40);
    engine.Font().SetHeight(-24);
    engine.Font().SetColor(clBlack);
    // A clear brush stops TextRect from filling its rectangle, so only glyph pixels are dark.
    engine.Brush().SetStyle(TBrushStyle::bsClear);
    engine.BeginDoc();
    // Eight W's at (10, 5) run well past the rectangle's right side at 40. Only columns 10..39 may
    // receive ink.
    engine.TextRect({10, 0, 40, 40}, u"WWWWWWWW", 10, 5);
    engine.EndDoc();
    const QImage out(QString::fromStdString(engine.OutputFiles().at(0)));
    int inside = 0, outside = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (qGray(out.pixel(x, y)) < 160) ++(x >= 10 && x < 40 ? inside : outside);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST(PNGEngine, CanvasShapesKeepTheirPixelExtent) {
    // Filled rectangles of the page canvas, with an opaque or a transparent
    // background, and an outlined one: pixels 10..19 either way.
    for (const double scale : {1.0, 2.0}) {
        for (const bool transparent : {false, true}) {
            TTempDir dir;
            TzpPNGEngine engine;
            Prepare(engine, dir / "fill");
            SizePage(engine, 60, 30);
            engine.SetScaleX(scale);
            engine.SetScaleY(scale);
            engine.BeginDoc();
            TCanvas& canvas = *engine.Canvas();
            canvas.Brush().SetColor(clRed);
            canvas.FillRect({100, 100, 101, 101});  // off the page: realises the brush
            if (transparent) canvas.SetBkMode(TRANSPARENT);
            // The right and bottom bounds are exclusive, so the fill covers pixels 10..19.
            canvas.FillRect({10, 10, 20, 20});
            canvas.Pen().SetColor(clBlue);
            canvas.Brush().SetColor(clBlue);
            // With the pen and the brush in one colour, the outlined rectangle must cover the same
            // 30..39 span as a fill.
            canvas.Rectangle(30, 10, 40, 20);
            engine.EndDoc();
            const QImage out(QString::fromStdString(engine.OutputFiles().at(0)));
            std::string row;
            // Columns 8..41 give 34 characters: 2 white, 10 red, 10 white (20..29), 10 blue and 2
            // white.
            for (int x = 8; x < 42; ++x) {
                // Samples the first output pixel of each page pixel, so the string has the same
                // length at every scale.
                const QRgb p = out.pixel(static_cast<int>(x * scale), static_cast<int>(15 * scale)) & 0xFFFFFF;
                row += p == 0xFF0000 ? 'R' : p == 0x0000FF ? 'B' : p == 0xFFFFFF ? '.' : '?';
            }
            EXPECT_EQ(row, "..RRRRRRRRRR..........BBBBBBBBBB..") << scale << " " << transparent;
        }
    }
}

TEST(PNGEngine, BackgroundColourAndImage) {
    struct TCase {
        TzpBackgroundDisplayType Type;
        const char* Expected;  // R(ed) or S(ilver) at (5, 5), (50, 30), (95, 55)
    };
    // The 20 × 10 image on a 100 × 60 page: top-left covers (5, 5); centred at 40..60 × 25..35 it
    // covers (50, 30); bottom-right at 80..100 × 50..60 covers (95, 55); tiling covers all three
    // points; top-right at 80..100 × 0..10 covers none of them.
    const TCase cases[] = {
        {TzpBackgroundDisplayType::dtTopLeft, "RSS"},     {TzpBackgroundDisplayType::dtCenter, "SRS"},
        {TzpBackgroundDisplayType::dtBottomRight, "SSR"}, {TzpBackgroundDisplayType::dtTile, "RRR"},
        {TzpBackgroundDisplayType::dtTopRight, "SSS"},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        TzpPNGEngine engine;
        Prepare(engine, dir / "bg");
        SizePage(engine, 100, 60);
        // Silver is the 0xC0C0C0 the check maps to S.
        engine.SetBackgroundColor(clSilver);
        auto image = std::make_unique<TBitmap>(20, 10);
        image->Canvas().Brush().SetColor(clRed);
        image->Canvas().FillRect({0, 0, 20, 10});
        // The engine takes ownership of the image through the unique_ptr.
        engine.SetBackgroundImage(std::move(image));
        engine.SetBackgroundImageDisplayType(c.Type);
        engine.BeginDoc();
        // An empty page leaves only the background colour and the background image.
        engine.EndDoc();
        const QImage out(QString::fromStdString(engine.OutputFiles().at(0)));
        std::string seen;
        for (const QPoint p : {QPoint(5, 5), QPoint(50, 30), QPoint(95, 55)}) {
            const QRgb rgb = out.pixel(p) & 0xFFFFFF;
            seen += rgb == 0xFF0000 ? 'R' : rgb == 0xC0C0C0 ? 'S' : '?';
        }
        EXPECT_EQ(seen, c.Expected) << static_cast<int>(c.Type);
    }
}

TEST(PNGEngine, FramedAndTurnedImages) {
    // A 20 × 10 red image placed at (40, 40) by the engine's own operation.
    struct TCase {
        bool Frame;
        int Angle;
        const char* Expected;  // what lies at x = 39, 42, 59, 60 on row 45, then at (50, 36) and (50, 54)
    };
    // Unturned, the image covers 40..59 × 40..49. So on row 45, x = 39 and 60 are white, 42 and 59
    // are red, and (50, 36) and (50, 54) lie above and below it. Turned about its centre (50, 45),
    // it covers 45..54 × 35..54 instead.
    const TCase cases[] = {
        {false, 0, "WRRW WW"},
        {true, 0, "BRRB WW"},   // a frame of the pen's width (1) around it
        {false, 90, "WWWW RR"},  // turned about its centre: 10 wide, 20 high
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        TzpPNGEngine engine;
        Prepare(engine, dir / "img");
        SizePage(engine, 100, 100);
        // Set before BeginDoc so that the engine's DrawImage below uses them.
        engine.ImageSettings().DrawFrame = c.Frame;
        engine.ImageSettings().RotationAngle = c.Angle;
        engine.Pen().SetColor(clBlue);
        engine.BeginDoc();
        TBitmap image(20, 10);
        image.Canvas().Brush().SetColor(clRed);
        image.Canvas().FillRect({0, 0, 20, 10});
        engine.DrawImage(image, 40, 40);
        engine.EndDoc();
        const QImage out(QString::fromStdString(engine.OutputFiles().at(0)));
        const auto colour = [&](int x, int y) {
            const QRgb rgb = out.pixel(x, y) & 0xFFFFFF;
            return rgb == 0xFF0000 ? 'R' : rgb == 0x0000FF ? 'B' : rgb == 0xFFFFFF ? 'W' : '?';
        };
        const std::string seen = {colour(39, 45), colour(42, 45), colour(59, 45), colour(60, 45), ' ',
                                  colour(50, 36), colour(50, 54)};
        EXPECT_EQ(seen, c.Expected) << c.Frame << " " << c.Angle;
    }
}

TEST(PNGEngine, FileNamesAndPageSizes) {
    TTempDir dir;
    TzpPNGEngine engine;
    // Pages are named doc1.png, doc2.png and so on, the number going before the extension.
    Prepare(engine, dir / "doc.png");
    std::vector<int> asked;
    // Called once per page with its number. Page 3's name is replaced, and the engine still adds
    // .png to the new name.
    engine.OnNeedFileName = [&](TzpCustomDocumentEngine&, std::string& name, int page) {
        asked.push_back(page);
        if (page == 3) name = dir / "third";
    };
    SizePage(engine, 30, 20);
    engine.BeginDoc();
    // Nine calls to NewPage after the first page give ten pages.
    for (int page = 2; page <= 10; ++page) {
        // A size set before NewPage applies to the page it starts. 12.4 × 45.6 comes out as 12 ×
        // 46 pixels. Page 3 goes back to 30 × 20, which the last page keeps.
        if (page == 2) SizePage(engine, 12.4, 45.6);  // each page keeps its own size
        if (page == 3) SizePage(engine, 30, 20);
        engine.NewPage();
    }
    engine.EndDoc();
    std::vector<std::string> expected;
    for (int page = 1; page <= 10; ++page) expected.push_back(page == 3 ? dir / "third.png" : dir / ("doc" + std::to_string(page) + ".png"));
    EXPECT_EQ(engine.OutputFiles(), expected);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (const std::string& file : expected) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(QImage(QString::fromStdString(expected[0])).size(), QSize(30, 20));
    EXPECT_EQ(QImage(QString::fromStdString(expected[1])).size(), QSize(12, 46));
    EXPECT_EQ(QImage(QString::fromStdString(expected[9])).size(), QSize(30, 20));
    ExpectPngcheckPasses(expected);
}

TEST(PNGEngine, ChunksFollowTheSettings) {
    struct TCase {
        const char* Name;
        // A plain function pointer, so the set-up lambdas must not capture.
        void (*Setup)(TzpPNGEngine&);
        const char* Order;
        int ColorType;
    };
    const TCase cases[] = {
        {"default", [](TzpPNGEngine&) {}, "IHDR IDAT zTXt zTXt zTXt zTXt zTXt zTXt IEND", 2},
        {"transparent white", [](TzpPNGEngine& e) { e.Transparency().Enabled = true; },
         "IHDR tRNS IDAT zTXt zTXt zTXt zTXt zTXt zTXt IEND", 2},
        {"gray transparent",
         [](TzpPNGEngine& e) {
             e.SetColorType(TzpPNGColorType::ctGrayscale);
             e.Transparency().Enabled = true;
         },
         "IHDR tRNS IDAT zTXt zTXt zTXt zTXt zTXt zTXt IEND", 0},
        {"physical size",
         [](TzpPNGEngine& e) {
             // 1000 pixels per metre shows up in pHYs as the bytes 0x3E8, with unit byte 1.
             e.PixelDimensions().Enabled = true;
             e.PixelDimensions().XPixelsPerUnit = 1000;
             e.PixelDimensions().YPixelsPerUnit = 1000;
             e.PixelDimensions().UnitSpecifier = TzpPNGUnitSpecifier::usMeter;
         },
         "IHDR pHYs IDAT zTXt zTXt zTXt zTXt zTXt zTXt IEND", 2},
        {"rgba", [](TzpPNGEngine& e) { e.SetColorType(TzpPNGColorType::ctRGBA); },
         "IHDR IDAT zTXt zTXt zTXt zTXt zTXt zTXt IEND", 6},
    };
    std::vector<std::string> written;
    TTempDir dir;
    for (const TCase& c : cases) {
        TzpPNGEngine engine;
        Prepare(engine, dir / c.Name);
        engine.Page().SetPaperSize(TzpPaperSize::Letter);
        // The é has to be converted to a single byte when written to the text chunk, as the check
        // on Title shows.
        engine.DocInfo().Title = u"Caf\u00E9 title";
        engine.DocInfo().Keywords = u"keys";
        c.Setup(engine);
        engine.BeginDoc();
        engine.EndDoc();
        ASSERT_EQ(engine.OutputFiles().size(), 1u) << c.Name;
        written.push_back(engine.OutputFiles()[0]);
        const std::vector<TChunk> chunks = Chunks(ReadBytes(engine.OutputFiles()[0]));
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(Order(chunks), c.Order) << c.Name;
        // Width 0x0330, height 0x0420, bit depth 8, the case's colour type, then compression,
        // filter and interlace all 0.
        const Bytes ihdr{0, 0, 3, 0x30, 0, 0, 4, 0x20, 8, static_cast<std::uint8_t>(c.ColorType), 0, 0, 0};
        EXPECT_EQ(chunks[0].Data, ihdr) << c.Name;  // 816 × 1056
        for (const TChunk& chunk : chunks) {
            if (chunk.Type == "tRNS") {
                // tRNS holds 16-bit samples: one for grey, three for RGB, each 255 (white).
                EXPECT_EQ(chunk.Data, c.ColorType == 0 ? Bytes({0, 255}) : Bytes({0, 255, 0, 255, 0, 255})) << c.Name;
            }
            if (chunk.Type == "pHYs") {
                EXPECT_EQ(chunk.Data, Bytes({0, 0, 3, 0xE8, 0, 0, 3, 0xE8, 1}));
            }
        }
        // The document information reaches the text chunks: Title first, Comment last.
        std::vector<std::string> keywords;
        for (const TChunk& chunk : chunks)
            if (chunk.Type == "zTXt") keywords.emplace_back(reinterpret_cast<const char*>(chunk.Data.data()));
        EXPECT_EQ(keywords, (std::vector<std::string>{"Title", "Author", "Software", "Copyright", "Description", "Comment"}));
        const auto text = [&](const std::string& keyword) {
            for (const TChunk& chunk : chunks) {
                if (chunk.Type != "zTXt" || keyword != reinterpret_cast<const char*>(chunk.Data.data())) continue;
                // Skips the keyword, its zero byte and the compression method byte to reach the
                // zlib stream.
                const std::size_t start = keyword.size() + 2;
                // 256 bytes is enough for the short texts here. A longer text makes uncompress
                // fail and the lambda return "?".
                Bytes out(256);
                uLongf size = out.size();
                if (uncompress(out.data(), &size, chunk.Data.data() + start, chunk.Data.size() - start) != Z_OK) return std::string("?");
                return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
            }
            // "-" marks a keyword with no chunk, so a missing entry is told apart from one that
            // failed to decompress.
            return std::string("-");
        };
        EXPECT_EQ(text("Title"), "Caf\xE9 title");  // in the ANSI code page
        EXPECT_EQ(text("Comment"), "keys");
        const QImage picture(QString::fromStdString(engine.OutputFiles()[0]));
        if (c.ColorType == 6) {
            EXPECT_EQ(qAlpha(picture.pixel(400, 500)), 0);  // the default alpha byte is 0
        } else if (c.ColorType == 2 && std::string(c.Order).find("tRNS") == std::string::npos) {
            EXPECT_EQ(picture.pixel(400, 500), qRgb(255, 255, 255));  // white stays opaque without tRNS
        }
    }
    ExpectPngcheckPasses(written);
}

TEST(PNGEngine, FilesPassPngcheck) {
    // Unlike ExpectPngcheckPasses, this test reports missing pngcheck as a skip.
    if (!HavePngcheck()) GTEST_SKIP() << "pngcheck is not installed";
    TTempDir dir;
    std::vector<std::string> files;
    // Every colour type with transparency on, including grey with alpha.
    for (const TzpPNGColorType type : {TzpPNGColorType::ctGrayscale, TzpPNGColorType::ctRGB, TzpPNGColorType::ctRGBA,
                                       TzpPNGColorType::ctGrayAlpha}) {
        TzpPNGEngine engine;
        Prepare(engine, dir / ("type" + std::to_string(static_cast<int>(type))));
        engine.SetColorType(type);
        engine.Transparency().Enabled = true;
        engine.Page().SetPaperSize(TzpPaperSize::A5);
        engine.BeginDoc();
        {
            TGPGraphics g(engine.Canvas()->Handle());
            DrawTestPage(g);
        }
        engine.EndDoc();
        // Each engine writes one page, so four files are expected in all.
        files.insert(files.end(), engine.OutputFiles().begin(), engine.OutputFiles().end());
    }
    ASSERT_EQ(files.size(), 4u);
    for (const std::string& file : files) {
        EXPECT_EQ(std::system(("pngcheck -q '" + file + "' >/dev/null 2>&1").c_str()), 0) << file;
    }
}

TEST(PNGEngine, UnwritableNameDeletesTheWrittenPages) {
    for (const bool eachPage : {false, true}) {
        TTempDir dir;
        TzpPNGEngine engine;
        Prepare(engine, dir / "out");
        // When set, each page is written as soon as the next begins. Otherwise all pages are
        // written at EndDoc.
        engine.Preferences().ProcessAfterEachPage = eachPage;
        engine.OnNeedFileName = [&](TzpCustomDocumentEngine&, std::string& name, int page) {
            // A folder that does not exist makes page 2's file impossible to create.
            if (page == 2) name = dir / "missing/folder/name";
        };
        SizePage(engine, 20, 20);
        engine.BeginDoc();
        engine.NewPage();
        bool raised = false;
        // One try covers both cases: the error comes from NewPage when each page is written as it
        // ends, and from EndDoc otherwise.
        try {
            engine.NewPage();  // with ProcessAfterEachPage, page 2 is written here
            engine.EndDoc();
        } catch (const EFileCreateError& e) {
            raised = true;
            EXPECT_STREQ(e.what(),
                         "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application");
        }
        EXPECT_TRUE(raised) << eachPage;
        // After the error the engine reports a file error and no longer has an open document.
        EXPECT_EQ(engine.Status(), esFileError);
        EXPECT_FALSE(engine.DocumentOpen());
        EXPECT_FALSE(std::filesystem::exists(dir / "out1.png")) << eachPage;
        // Page 1, already written, is deleted too, leaving the directory empty.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << eachPage;
    }
}

TEST(PNGEngine, PicturesTooLargeAreRefused) {
    // Both sides are refused when EndDoc writes the page, which shows as ELimitExceeded.
    for (const double side : {100000.0, 1e30}) {
        TTempDir dir;
        TzpPNGEngine engine;
        Prepare(engine, dir / "huge");
        SizePage(engine, side, side);
        engine.BeginDoc();
        EXPECT_THROW(engine.EndDoc(), ELimitExceeded) << side;
        EXPECT_FALSE(engine.DocumentOpen());
        // Nothing is left behind when the picture is refused.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

TEST(PNGEngine, UserStreamInsteadOfFiles) {
    TTempDir dir;
    TzpPNGEngine engine;
    // The name is given but never used, since output goes to the user stream.
    Prepare(engine, dir / "never");
    engine.Preferences().OutputToUserStream = true;
    SizePage(engine, 10, 10);
    engine.BeginDoc();
    engine.NewPage();
    engine.EndDoc();
    EXPECT_TRUE(engine.OutputFiles().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    // Two files one after the other.
    const Bytes& stream = engine.UserStream();
    const std::string text(stream.begin(), stream.end());
    // The first file starts at byte 0. Searching from byte 8 finds a second signature, so both
    // pages are in the stream one after the other.
    EXPECT_EQ(text.find("\x89PNG"), 0u);
    EXPECT_NE(text.find("\x89PNG", 8), std::string::npos);
}

}  // namespace
}  // namespace tolvane
