// The canvas classes: font, pen and brush values, bitmaps and BMP files,
// the canvas over bitmap and metafile device contexts, metafiles, and JPEG
// encoding and decoding.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpMemoryDC.h"
#include "platform/gdi/zpMetafileDC.h"
#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpBmpCodec.h"
#include "platform/vcl/zpCanvas.h"
#include "platform/vcl/zpJPEGCodec.h"
#include "platform/vcl/zpJPEGImage.h"
#include "platform/vcl/zpMetafile.h"

namespace tolvane {
namespace {

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TOLVANE_FIXTURES) + "/platform/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// A BMP file: file header, 40-byte bitmap header, extra (palette or masks), bits.
std::vector<std::uint8_t> MakeBmp(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression,
                                  const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& bits,
                                  std::uint32_t colorsUsed = 0) {
    std::vector<std::uint8_t> f = {'B', 'M'};
    Put32(f, static_cast<std::uint32_t>(54 + extra.size() + bits.size()));
    Put32(f, 0);
    Put32(f, static_cast<std::uint32_t>(54 + extra.size()));
    Put32(f, 40);
    Put32(f, static_cast<std::uint32_t>(w));
    Put32(f, static_cast<std::uint32_t>(h));
    Put16(f, 1);
    Put16(f, static_cast<std::uint32_t>(bpp));
    Put32(f, compression);
    Put32(f, static_cast<std::uint32_t>(bits.size()));
    Put32(f, 2835);
    Put32(f, 2835);
    Put32(f, colorsUsed);
    Put32(f, 0);
    f.insert(f.end(), extra.begin(), extra.end());
    f.insert(f.end(), bits.begin(), bits.end());
    return f;
}

int MaxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

QImage Gradient(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), 128));
    return image;
}

bool HasMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return true;
    return false;
}

// ---- font, pen, brush, colours ----

TEST(VclFont, SizeAndHeightAreOneValue) {
    struct TCase {
        int Ppi, Size, Height;
    };
    const TCase cases[] = {{96, 12, -16}, {96, 8, -11}, {96, 9, -12}, {300, 12, -50}, {72, 10, -10}};
    for (const TCase& c : cases) {
        TFont font;
        font.SetPixelsPerInch(c.Ppi);
        font.SetSize(c.Size);
        EXPECT_EQ(font.Height(), c.Height) << c.Ppi << " " << c.Size;
        EXPECT_EQ(font.Size(), c.Size);
        font.SetHeight(c.Height);
        EXPECT_NEAR(font.SizeF(), -c.Height * 72.0 / c.Ppi, 1e-9);
    }
    TFont font;
    font.SetHeight(-20);
    EXPECT_EQ(font.Size(), 15);
    font.SetPixelsPerInch(192);  // the size in points stays
    EXPECT_EQ(font.Size(), 15);
    EXPECT_EQ(font.Height(), -40);
    font.SetHeight(24);  // a cell height: the size is negative
    EXPECT_LT(font.Size(), 0);
}

TEST(VclFont, LogicalFont) {
    TFont font;
    font.SetName("A Face Name Longer Than Thirty-One Characters");
    font.SetSize(12);
    font.SetStyle(fsBold | fsItalic | fsUnderline | fsStrikeOut);
    font.SetCharset(SYMBOL_CHARSET);
    font.SetPitch(TFontPitch::fpFixed);
    font.SetOrientation(450);
    const TzpLogFont lf = font.ToLogFont();
    EXPECT_EQ(lf.Height, -16);
    EXPECT_EQ(lf.Weight, 700);
    EXPECT_EQ(lf.Italic, 1);
    EXPECT_EQ(lf.Underline, 1);
    EXPECT_EQ(lf.StrikeOut, 1);
    EXPECT_EQ(lf.CharSet, SYMBOL_CHARSET);
    EXPECT_EQ(lf.PitchAndFamily, 1);
    EXPECT_EQ(lf.Escapement, 450);
    EXPECT_EQ(lf.FaceName.size(), 31u);
    TFont plain;
    EXPECT_EQ(plain.ToLogFont().Weight, 400);
    EXPECT_EQ(plain.ToLogFont().FaceName, u"Arial");
    EXPECT_EQ(ColorToRGB(plain.Color()), RGBColor(0, 0, 0));
}

TEST(VclFont, NameOfFaceReadsUtf16) {
    // A pair is one character of four bytes; a lone half of one is a '?'.
    const struct {
        std::u16string Face;
        std::string Name;
    } cases[] = {
        {u"Times New Roman", "Times New Roman"},
        {u"\u00C9cole", "\xC3\x89" "cole"},
        {u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
        {std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"},
        {std::u16string(u"x") + char16_t(0xDC00), "x?"},
    };
    for (const auto& c : cases) EXPECT_EQ(TFont::NameOfFace(c.Face), c.Name) << c.Name;
    // Back to the same face.
    TFont font;
    font.SetName(TFont::NameOfFace(u"\u00C9cole"));
    EXPECT_EQ(font.ToLogFont().FaceName, u"\u00C9cole");
}

TEST(VclColors, SystemAndPlainColours) {
    EXPECT_EQ(ColorToRGB(clWindow), RGBColor(255, 255, 255));
    EXPECT_EQ(ColorToRGB(clWindowText), RGBColor(0, 0, 0));
    EXPECT_EQ(ColorToRGB(clRed), RGBColor(255, 0, 0));
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
    EXPECT_EQ(ColorToRGB(clNone), 0u);
    EXPECT_EQ(ColorToRGB(clSystemColor | 200), 0u);  // no such system colour
}

TEST(VclPenBrush, DeviceValues) {
    const std::pair<TPenStyle, std::uint32_t> pens[] = {
        {TPenStyle::psSolid, PS_SOLID},         {TPenStyle::psDash, PS_DASH},   {TPenStyle::psDot, PS_DOT},
        {TPenStyle::psDashDot, PS_DASHDOT},     {TPenStyle::psDashDotDot, PS_DASHDOTDOT},
        {TPenStyle::psClear, PS_NULL},          {TPenStyle::psInsideFrame, PS_INSIDEFRAME}};
    for (const auto& [style, expected] : pens) {
        TPen pen;
        pen.SetStyle(style);
        pen.SetWidth(3);
        pen.SetColor(clBlue);
        const TzpLogPen lp = pen.ToLogPen();
        EXPECT_EQ(lp.Style, expected);
        EXPECT_EQ(lp.Width, 3);
        EXPECT_EQ(lp.Color, RGBColor(0, 0, 255));
    }
    const std::pair<TBrushStyle, TzpLogBrush> brushes[] = {
        {TBrushStyle::bsSolid, {BS_SOLID, RGBColor(0, 255, 0), 0}},
        {TBrushStyle::bsClear, {BS_NULL, RGBColor(0, 255, 0), 0}},
        {TBrushStyle::bsHorizontal, {BS_HATCHED, RGBColor(0, 255, 0), HS_HORIZONTAL}},
        {TBrushStyle::bsVertical, {BS_HATCHED, RGBColor(0, 255, 0), HS_VERTICAL}},
        {TBrushStyle::bsFDiagonal, {BS_HATCHED, RGBColor(0, 255, 0), HS_FDIAGONAL}},
        {TBrushStyle::bsBDiagonal, {BS_HATCHED, RGBColor(0, 255, 0), HS_BDIAGONAL}},
        {TBrushStyle::bsCross, {BS_HATCHED, RGBColor(0, 255, 0), HS_CROSS}},
        {TBrushStyle::bsDiagCross, {BS_HATCHED, RGBColor(0, 255, 0), HS_DIAGCROSS}}};
    for (const auto& [style, expected] : brushes) {
        TBrush brush;
        brush.SetStyle(style);
        brush.SetColor(clLime);
        EXPECT_EQ(brush.ToLogBrush(), expected) << static_cast<int>(style);
    }
    // A pattern bitmap paints its mean colour.
    auto pattern = std::make_shared<TBitmap>(2, 1);
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(200, 100, 50));
    pattern->SetImage(two);
    TBrush patterned;
    patterned.SetBitmap(pattern);
    EXPECT_EQ(patterned.ToLogBrush(), (TzpLogBrush{BS_SOLID, RGBColor(100, 50, 25), 0}));
}

// ---- bitmaps ----

TEST(VclBitmap, CanvasDrawsIntoThePixels) {
    TBitmap bitmap(40, 30);
    EXPECT_EQ(bitmap.Width(), 40);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(bitmap.Image().pixel(5, 5), qRgb(255, 255, 255));  // starts white
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush().SetColor(clRed);
    canvas.FillRect({0, 0, 20, 30});
    canvas.Pen().SetColor(clBlue);
    canvas.MoveTo(0, 25);
    canvas.LineTo(40, 25);
    EXPECT_EQ(bitmap.Image().pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.Image().pixel(30, 5), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.Image().pixel(30, 25), qRgb(0, 0, 255));

    // Growing keeps the pixels at the top left; the canvas goes on drawing.
    ASSERT_TRUE(bitmap.SetSize(60, 40));
    EXPECT_EQ(bitmap.Image().pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.Image().pixel(55, 35), qRgb(255, 255, 255));
    canvas.FillRect({50, 30, 60, 40});
    EXPECT_EQ(bitmap.Image().pixel(55, 35), qRgb(255, 0, 0));
    EXPECT_FALSE(bitmap.SetSize(1 << 20, 1 << 20));
    EXPECT_EQ(bitmap.Width(), 60);

    // A copy does not follow later drawing.
    const TBitmap copy(bitmap);
    canvas.Brush().SetColor(clBlack);
    canvas.FillRect({0, 0, 60, 40});
    EXPECT_EQ(copy.Image().pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.Image().pixel(5, 5), qRgb(0, 0, 0));
}

TEST(VclBitmap, BmpRoundTrips) {
    TBitmap colour(7, 5);  // rows padded to 4 bytes
    colour.SetImage(Gradient(7, 5));
    const std::vector<std::uint8_t> bmp = colour.SaveToBmp();
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp.size(), 54u + 5 * 24);
    TBitmap back;
    ASSERT_TRUE(back.LoadFromBmp(bmp));
    EXPECT_EQ(MaxDifference(back.Image(), colour.Image()), 0);

    TBitmap mono(9, 3);
    mono.SetImage(Gradient(9, 3));
    mono.SetPixelFormat(TPixelFormat::pf1bit);
    EXPECT_EQ(mono.Image().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(mono.Image().pixel(8, 2), qRgb(255, 255, 255));
    const std::vector<std::uint8_t> monoBmp = mono.SaveToBmp();
    EXPECT_EQ(monoBmp[28], 1);
    EXPECT_EQ(monoBmp.size(), 54u + 8 + 3 * 4);  // palette of two, rows of 4 bytes
    TBitmap monoBack;
    ASSERT_TRUE(monoBack.LoadFromBmp(monoBmp));
    EXPECT_EQ(monoBack.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(MaxDifference(monoBack.Image(), mono.Image()), 0);

    TBitmap alpha(2, 1, TPixelFormat::pf32bit);
    QImage withAlpha(2, 1, QImage::Format_ARGB32);
    withAlpha.setPixel(0, 0, qRgba(10, 20, 30, 40));
    withAlpha.setPixel(1, 0, qRgba(50, 60, 70, 255));
    alpha.SetImage(withAlpha);
    const auto alphaBmp = alpha.SaveToBmp();
    EXPECT_EQ(alphaBmp[28], 32);
    EXPECT_FALSE(back.LoadFromBmp(std::vector<std::uint8_t>{'B', 'M', 0, 0}));
    EXPECT_EQ(back.Width(), 7);  // unchanged after a failed load
}

TEST(VclBmpCodec, ReadsTheUsualLayouts) {
    // 8 bits with a palette, top-down, 3 × 2.
    std::vector<std::uint8_t> palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // red, green, blue
    std::vector<std::uint8_t> rows = {0, 1, 2, 0, 2, 1, 0, 0};
    QImage indexed = DecodeBmp(MakeBmp(3, -2, 8, 0, palette, rows, 3));
    ASSERT_FALSE(indexed.isNull());
    EXPECT_EQ(indexed.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(indexed.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(indexed.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(indexed.pixel(1, 1), qRgb(0, 255, 0));

    // Run-length encoded 8 bits, bottom-up 4 × 2: bottom row 4 × index 1, top row absolute 2,0,2,0.
    std::vector<std::uint8_t> rle = {4, 1, 0, 0, 0, 4, 2, 0, 2, 0, 0, 1};
    QImage runs = DecodeBmp(MakeBmp(4, 2, 8, 1, palette, rle, 3));
    ASSERT_FALSE(runs.isNull());
    EXPECT_EQ(runs.pixel(0, 1), qRgb(0, 255, 0));
    EXPECT_EQ(runs.pixel(3, 1), qRgb(0, 255, 0));
    EXPECT_EQ(runs.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(runs.pixel(1, 0), qRgb(255, 0, 0));

    // 16 bits 5-6-5 by bit fields: pure red and pure green.
    std::vector<std::uint8_t> masks;
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    std::vector<std::uint8_t> pixels = {0x00, 0xF8, 0xE0, 0x07};
    QImage fields = DecodeBmp(MakeBmp(2, 1, 16, 3, masks, pixels));
    ASSERT_FALSE(fields.isNull());
    EXPECT_EQ(fields.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(fields.pixel(1, 0), qRgb(0, 255, 0));

    // Damaged files: no crash, no image, or missing rows black.
    EXPECT_TRUE(DecodeBmp(MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, {})).isNull());
    EXPECT_TRUE(DecodeBmp(MakeBmp(4000, 4000, 24, 0, {}, {1, 2, 3})).isNull());  // far more than its data
    EXPECT_TRUE(DecodeBmp(MakeBmp(8000, 8000, 8, 1, palette, {0, 1}, 3)).isNull());
    EXPECT_TRUE(DecodeBmp(MakeBmp(2, 2, 7, 0, {}, {1, 2, 3})).isNull());
    EXPECT_TRUE(DecodeBmp(MakeBmp(2, 2, 24, 4, {}, {1, 2, 3})).isNull());  // embedded JPEG: not ours
    const QImage cut = DecodeBmp(MakeBmp(1, 2, 24, 0, {}, {255, 255, 255, 0}));
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.pixel(0, 1), qRgb(255, 255, 255));  // the one row there (bottom)
    EXPECT_EQ(cut.pixel(0, 0), qRgb(0, 0, 0));
    std::vector<std::uint8_t> endless = {0, 0};  // end-of-line codes only
    for (int i = 0; i < 1000; ++i) endless.insert(endless.end(), {0, 0});
    EXPECT_FALSE(DecodeBmp(MakeBmp(4, 2, 8, 1, palette, endless, 3)).isNull());
}

TEST(VclBmpCodec, MutatedFilesNeverCrash) {
    // Every header field and palette entry damaged in turn, many times over.
    const std::vector<std::uint8_t> palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    const std::vector<std::vector<std::uint8_t>> seeds = {
        MakeBmp(4, 2, 8, 1, palette, {4, 1, 0, 0, 0, 4, 2, 0, 2, 0, 0, 1}, 3),
        MakeBmp(3, -2, 8, 0, palette, {0, 1, 2, 0, 2, 1, 0, 0}, 3),
        MakeBmp(5, 3, 4, 2, palette, {5, 0x12, 0, 0, 3, 0x21, 0, 0, 0, 1}, 3),
        TBitmap(9, 7, TPixelFormat::pf1bit).SaveToBmp()};
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1103515245 + 12345, state >> 16; };
    int decoded = 0;
    for (const auto& seed : seeds)
        for (int round = 0; round < 500; ++round) {
            std::vector<std::uint8_t> file = seed;
            for (int k = 0; k < 3; ++k) file[2 + next() % (file.size() - 2)] = static_cast<std::uint8_t>(next());
            if (next() % 4 == 0) file.resize(next() % file.size());
            decoded += DecodeBmp(file).isNull() ? 0 : 1;
        }
    EXPECT_GT(decoded, 0);
}

TEST(VclJpeg, MutatedFilesNeverCrash) {
    const std::vector<std::uint8_t> seeds[] = {EncodeJpeg(Gradient(24, 16), 80, false),
                                               EncodeJpeg(Gradient(24, 16), 80, true), ReadFixture("ycck_adobe.jpg")};
    std::uint32_t state = 99;
    const auto next = [&state] { return state = state * 1103515245 + 12345, state >> 16; };
    for (const auto& seed : seeds) {
        ASSERT_FALSE(seed.empty());
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> file = seed;
            for (int k = 0; k < 4; ++k) file[2 + next() % (file.size() - 2)] = static_cast<std::uint8_t>(next());
            const QImage image = DecodeJpeg(file).QtImage();
            if (!image.isNull()) {
                EXPECT_LE(static_cast<std::int64_t>(image.width()) * image.height(), kMaxBitmapPixels);
            }
        }
    }
}

// ---- canvas ----

std::vector<std::vector<std::uint8_t>> TextRecords(const TzpEnhMetafile& emf) {
    std::vector<std::vector<std::uint8_t>> out;
    EnumEnhMetafile(emf, [&](const TzpEmfRecord& r) {
        if (r.Type == EMR_EXTTEXTOUTW) out.emplace_back(r.Data.begin(), r.Data.end());
        return true;
    });
    return out;
}

TEST(VclCanvas, BrushSetsTheBackgroundUntilChanged) {
    TzpMemoryDC dc({100, 100});
    TCanvas canvas(dc);
    canvas.Brush().SetColor(clYellow);
    canvas.TextOut(10, 10, u"a");
    EXPECT_EQ(dc.State().BkMode, static_cast<std::uint32_t>(OPAQUE));
    EXPECT_EQ(dc.State().BkColor, RGBColor(255, 255, 0));
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.TextOut(10, 10, u"a");
    EXPECT_EQ(dc.State().BkMode, static_cast<std::uint32_t>(TRANSPARENT));
    EXPECT_TRUE(dc.State().Brush.IsNull());
    // Set after the brush, the background stays while the brush does not change.
    canvas.SetBkMode(OPAQUE);
    canvas.SetBkColor(clRed);
    canvas.TextOut(10, 10, u"a");
    EXPECT_EQ(dc.State().BkMode, static_cast<std::uint32_t>(OPAQUE));
    EXPECT_EQ(dc.State().BkColor, RGBColor(255, 0, 0));
}

TEST(VclCanvas, TextOutMovesThePenAndTextRectClips) {
    TzpMetafileDC dc({200, 100});
    {
        TCanvas canvas(dc);
        canvas.Font().SetName("Arial");
        canvas.Font().SetSize(12);
        canvas.Font().SetColor(clGreen);
        const int width = canvas.TextWidth(u"Hello");
        EXPECT_GT(width, 20);
        EXPECT_GT(canvas.TextHeight(u"Hello"), 12);
        canvas.TextOut(10, 20, u"Hello");
        EXPECT_EQ(canvas.PenPos(), (TzpPoint{10 + width, 20}));
        EXPECT_EQ(dc.State().TextColor, RGBColor(0, 128, 0));
        EXPECT_EQ(dc.State().Font.Height, -16);
        canvas.TextRect({5, 5, 50, 30}, 8, 9, u"Clip");
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.TextRect({5, 5, 50, 30}, 8, 9, u"Clip");
    }
    const auto texts = TextRecords(dc.Finish());
    ASSERT_EQ(texts.size(), 3u);
    const auto options = [](const std::vector<std::uint8_t>& r) { return TzpLEReader(r, 52).U32(); };
    EXPECT_EQ(options(texts[0]) & (ETO_CLIPPED | ETO_OPAQUE), 0u);
    EXPECT_EQ(options(texts[1]) & (ETO_CLIPPED | ETO_OPAQUE), static_cast<std::uint32_t>(ETO_CLIPPED | ETO_OPAQUE));
    EXPECT_EQ(options(texts[2]) & (ETO_CLIPPED | ETO_OPAQUE), static_cast<std::uint32_t>(ETO_CLIPPED));
}

TEST(VclCanvas, DrawsBitmapsStretchedAndTransparent) {
    TBitmap picture(2, 2);
    QImage four(2, 2, QImage::Format_RGB32);
    four.setPixel(0, 0, qRgb(255, 0, 0));
    four.setPixel(1, 0, qRgb(0, 255, 0));
    four.setPixel(0, 1, qRgb(255, 255, 255));  // the key colour (bottom left)
    four.setPixel(1, 1, qRgb(0, 0, 255));
    picture.SetImage(four);

    TBitmap target(40, 40);
    target.Canvas().Brush().SetColor(clGray);
    target.Canvas().FillRect({0, 0, 40, 40});
    target.Canvas().StretchDraw({0, 0, 20, 20}, picture);
    EXPECT_EQ(target.Image().pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(target.Image().pixel(15, 15), qRgb(0, 0, 255));
    EXPECT_EQ(target.Image().pixel(5, 15), qRgb(255, 255, 255));

    picture.SetTransparent(true);
    target.Canvas().Draw(20, 20, picture);  // at its own size, 2 × 2
    EXPECT_EQ(target.Image().pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(target.Image().pixel(21, 21), qRgb(0, 0, 255));
    EXPECT_EQ(target.Image().pixel(20, 21), qRgb(128, 128, 128));  // the key colour left the gray
}

// ---- metafiles ----

TEST(VclMetafile, CanvasRecordsAndPlaysBack) {
    TMetafile metafile;
    metafile.SetWidth(100);
    metafile.SetHeight(50);
    {
        TMetafileCanvas canvas(metafile);
        canvas.Brush().SetColor(clRed);
        canvas.Pen().SetStyle(TPenStyle::psClear);
        canvas.Rectangle(0, 0, 50, 50);
        EXPECT_FALSE(metafile.HasRecording());  // complete only when the canvas goes
    }
    ASSERT_TRUE(metafile.HasRecording());
    EXPECT_EQ(metafile.Width(), 100);
    EXPECT_EQ(metafile.Height(), 50);
    EXPECT_NEAR(metafile.Recording().Header().Frame.right, 100 * 2540 / 96, 30);

    TBitmap target(200, 100);
    target.Canvas().StretchDraw({0, 0, 200, 100}, metafile);  // twice the size
    EXPECT_EQ(target.Image().pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(target.Image().pixel(90, 90), qRgb(255, 0, 0));
    EXPECT_EQ(target.Image().pixel(150, 50), qRgb(255, 255, 255));

    const std::string path = ::testing::TempDir() + "/vcl_metafile_test.emf";
    ASSERT_TRUE(metafile.SaveToFile(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, metafile.SaveToBytes());
    std::filesystem::remove(path);
    // A name ending in .wmf (any case) gets a placeable Windows metafile.
    const std::string wmfPath = ::testing::TempDir() + "/vcl_metafile_test.WMF";
    ASSERT_TRUE(metafile.SaveToFile(wmfPath));
    std::ifstream wmf(wmfPath, std::ios::binary);
    std::vector<std::uint8_t> placeable((std::istreambuf_iterator<char>(wmf)), std::istreambuf_iterator<char>());
    ASSERT_GE(placeable.size(), 22u);
    EXPECT_EQ(TzpLEReader(placeable, 0).U32(), 0x9AC6CDD7u);
    std::filesystem::remove(wmfPath);
    EXPECT_FALSE(TMetafile().SaveToFile(path));  // nothing recorded

    TMetafile loaded;
    EXPECT_FALSE(loaded.LoadFromBytes({1, 2, 3, 4}));
    EXPECT_FALSE(loaded.HasRecording());
    ASSERT_TRUE(loaded.LoadFromBytes(written));
    EXPECT_EQ(loaded.Width(), 100);
    const std::unique_ptr<TGraphic> copy = loaded.Clone();
    EXPECT_EQ(copy->Height(), 50);
}

// ---- JPEG ----

TEST(VclJpeg, BaselineAndProgressiveRoundTrips) {
    const QImage source = Gradient(64, 48);
    for (const bool progressive : {false, true}) {
        const auto bytes = EncodeJpeg(source, 95, progressive);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(HasMarker(bytes, 0xC2), progressive);
        EXPECT_EQ(HasMarker(bytes, 0xC0), !progressive);
        TzpJpegInfo info;
        ASSERT_TRUE(ReadJpegInfo(bytes, info));
        EXPECT_EQ(info.Progressive, progressive);
        EXPECT_EQ(info.Components, 3);
        const QImage decoded = DecodeJpeg(bytes).QtImage();
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_LE(MaxDifference(decoded, source), 12);
    }
    EXPECT_LT(EncodeJpeg(source, 5, false).size(), EncodeJpeg(source, 95, false).size());
    const auto gray = EncodeJpeg(source, 90, false, true);
    TzpJpegInfo info;
    ASSERT_TRUE(ReadJpegInfo(gray, info));
    EXPECT_EQ(info.Components, 1);
    const QImage grayDecoded = DecodeJpeg(gray).QtImage();
    EXPECT_EQ(qRed(grayDecoded.pixel(10, 10)), qBlue(grayDecoded.pixel(10, 10)));
}

TEST(VclJpeg, AdobeCmykAndYcck) {
    // Patches of 8 × 8: top row C, M, Y, K; bottom row no ink, C 50 %, M+Y 60 %, all inks.
    const QRgb expected[2][4] = {{qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(0, 0, 0)},
                                 {qRgb(255, 255, 255), qRgb(128, 255, 255), qRgb(255, 102, 102), qRgb(0, 0, 0)}};
    for (const char* name : {"cmyk_adobe.jpg", "ycck_adobe.jpg"}) {
        const auto bytes = ReadFixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        TzpJpegInfo info;
        ASSERT_TRUE(ReadJpegInfo(bytes, info));
        EXPECT_EQ(info.Components, 4);
        EXPECT_TRUE(info.Adobe);
        EXPECT_EQ(info.AdobeTransform, std::string(name) == "cmyk_adobe.jpg" ? 0 : 2);
        std::string error;
        const QImage image = DecodeJpeg(bytes, &error).QtImage();
        ASSERT_EQ(image.size(), QSize(32, 16)) << error;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col) {
                const QRgb got = image.pixel(col * 8 + 4, row * 8 + 4), want = expected[row][col];
                EXPECT_NEAR(qRed(got), qRed(want), 6) << name << " " << row << "," << col;
                EXPECT_NEAR(qGreen(got), qGreen(want), 6) << name << " " << row << "," << col;
                EXPECT_NEAR(qBlue(got), qBlue(want), 6) << name << " " << row << "," << col;
            }
    }
}

TEST(VclJpeg, DamagedAndHostileData) {
    for (const bool progressive : {false, true}) {
        const auto good = EncodeJpeg(Gradient(256, 256), 90, progressive);
        // Cut short inside the data of the last scan: decodes what is there.
        std::size_t lastScan = 0;
        for (std::size_t i = 0; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] == 0xDA) lastScan = i;
        ASSERT_GT(lastScan, 0u);
        const std::vector<std::uint8_t> cut(good.begin(),
                                            good.begin() + static_cast<std::ptrdiff_t>((lastScan + good.size()) / 2));
        const QImage partial = DecodeJpeg(cut).QtImage();
        EXPECT_EQ(partial.size(), QSize(256, 256)) << progressive;
    }
    const auto good = EncodeJpeg(Gradient(64, 64), 90, true);
    std::string error;
    EXPECT_TRUE(DecodeJpeg(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 2}, &error).IsNull());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(DecodeJpeg(std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}).IsNull());
    // A frame header claiming 65500 × 65500 pixels is refused before decoding.
    std::vector<std::uint8_t> huge = EncodeJpeg(Gradient(8, 8), 90, false);
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xFF, huge[i + 6] = 0xDC, huge[i + 7] = 0xFF, huge[i + 8] = 0xDC;
            break;
        }
    EXPECT_TRUE(DecodeJpeg(huge, &error).IsNull());
    // So is one claiming 4000 × 4000 pixels in a few hundred bytes.
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0x0F, huge[i + 6] = 0xA0, huge[i + 7] = 0x0F, huge[i + 8] = 0xA0;
            break;
        }
    EXPECT_TRUE(DecodeJpeg(huge, &error).IsNull());
    // Random bytes after a valid start.
    std::vector<std::uint8_t> noise(good.begin(), good.begin() + 200);
    for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<std::uint8_t>((i * 7919) >> 3));
    DecodeJpeg(noise);
}

TEST(VclJpeg, JpegImageFromBitmapAndBack) {
    TBitmap bitmap(32, 16);
    bitmap.SetImage(Gradient(32, 16));
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(0);
    EXPECT_EQ(jpeg.CompressionQuality(), 1);
    jpeg.SetCompressionQuality(100);
    jpeg.SetProgressiveEncoding(true);
    jpeg.Assign(bitmap);
    EXPECT_EQ(jpeg.Width(), 32);
    const std::vector<std::uint8_t> bytes = jpeg.SaveToBytes();
    EXPECT_TRUE(HasMarker(bytes, 0xC2));

    TJPEGImage loaded;
    EXPECT_FALSE(loaded.LoadFromBytes({1, 2, 3}));
    ASSERT_TRUE(loaded.LoadFromBytes(bytes));
    EXPECT_EQ(loaded.Width(), 32);
    EXPECT_EQ(loaded.Height(), 16);
    EXPECT_LE(MaxDifference(loaded.Bitmap().Image(), bitmap.Image()), 8);

    TBitmap target(64, 32);
    target.Canvas().StretchDraw({0, 0, 64, 32}, loaded);
    EXPECT_LE(MaxDifference(target.Image().scaled(32, 16), bitmap.Image()), 40);
    const std::unique_ptr<TGraphic> copy = loaded.Clone();
    EXPECT_EQ(copy->Width(), 32);
}

}  // namespace
}  // namespace tolvane
