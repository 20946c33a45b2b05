// The metafile processor's image items and fills, the drawing surface's
// recordings end to end, and hostile input.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/metafile_processor_support.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/vcl/zpMetafile.h"

namespace tolvane {
namespace {

using namespace mptest;

TEST(MetafileProcessor, ImagesKeepTheirPixelsSourceRectangleAndMirroring) {
    // A 4 × 2 picture: columns red, green, blue, white; the bottom row darker.
    const auto color = [](int x, int y) {
        const std::uint8_t v = y == 0 ? 255 : 128;
        const TColorRef columns[4] = {RGBColor(v, 0, 0), RGBColor(0, v, 0), RGBColor(0, 0, v), RGBColor(v, v, v)};
        return columns[x];
    };
    const TzpDib dib = MakeDib(4, 2, color);
    struct TCase {
        const char* Name;
        TzpRect Dest;
        TzpRect Source;
        TzpRectD Page;
        std::vector<TColorRef> TopRow;  // of the item's bitmap, left to right
        int Rows;
    };
    const TCase cases[] = {
        {"whole", {10, 20, 110, 70}, {0, 0, 4, 2}, {10, 20, 110, 70}, {RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255), RGBColor(255, 255, 255)}, 2},
        {"part", {10, 20, 30, 30}, {1, 1, 3, 2}, {10, 20, 30, 30}, {RGBColor(0, 128, 0), RGBColor(0, 0, 128)}, 1},
        {"mirrored", {110, 20, 10, 70}, {0, 0, 4, 2}, {10, 20, 110, 70}, {RGBColor(255, 255, 255), RGBColor(0, 0, 255), RGBColor(0, 255, 0), RGBColor(255, 0, 0)}, 2},
        {"upside down", {10, 70, 110, 20}, {0, 0, 4, 2}, {10, 20, 110, 70}, {RGBColor(128, 0, 0), RGBColor(0, 128, 0), RGBColor(0, 0, 128), RGBColor(128, 128, 128)}, 2},
    };
    for (const TCase& c : cases) {
        TEngine engine;
        engine.Host.ImageSettings.JPEGQuality = 42;
        engine.Process(Record([&](TzpMetafileDC& dc) { dc.StretchDIBits(c.Dest, c.Source, dib, SRCCOPY); }));
        const auto images = engine.All<TzpImageItem>();
        ASSERT_EQ(images.size(), 1u) << c.Name;
        const TzpImageItem& item = *images[0];
        EXPECT_EQ(item.Destination, c.Page) << c.Name;
        EXPECT_EQ((TzpRectD{item.X, item.Y, item.X + item.Width, item.Y + item.Height}), c.Page) << c.Name;
        EXPECT_EQ(item.ImageSettings.JPEGQuality, 42) << c.Name;
        const QImage& image = engine.Bitmap(item).Image();
        ASSERT_EQ(image.width(), static_cast<int>(c.TopRow.size())) << c.Name;
        ASSERT_EQ(image.height(), c.Rows) << c.Name;
        for (std::size_t x = 0; x < c.TopRow.size(); ++x) {
            EXPECT_EQ(image.pixel(static_cast<int>(x), 0) & 0xFFFFFF, Rgb(c.TopRow[x]) & 0xFFFFFF) << c.Name << " x " << x;
        }
    }
}

TEST(MetafileProcessor, TransfersToOnePlaceCombineThroughTheirRasterOperations) {
    // The masking idiom: source inverted in, the mask ANDed, the source
    // inverted again: where the mask is white the page shows through (white).
    const TzpDib source = MakeDib(2, 1, [](int x, int) { return x == 0 ? RGBColor(200, 10, 10) : RGBColor(10, 10, 200); });
    const TzpDib mask = MakeDib(2, 1, [](int x, int) { return x == 0 ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255); });
    TEngine engine;
    engine.Process(Record([&](TzpMetafileDC& dc) {
        const TzpRect dest{0, 0, 20, 10};
        dc.StretchDIBits(dest, {0, 0, 2, 1}, source, SRCINVERT);
        dc.StretchDIBits(dest, {0, 0, 2, 1}, mask, SRCAND);
        dc.StretchDIBits(dest, {0, 0, 2, 1}, source, SRCINVERT);
        dc.StretchDIBits({0, 10, 20, 20}, {0, 0, 2, 1}, source, NOTSRCCOPY);  // elsewhere: an item of its own
    }));
    const auto images = engine.All<TzpImageItem>();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(engine.Images.size(), 2u);
    const QImage& combined = engine.Bitmap(*images[0]).Image();
    EXPECT_EQ(combined.pixel(0, 0) & 0xFFFFFF, qRgb(200, 10, 10) & 0xFFFFFF);
    EXPECT_EQ(combined.pixel(1, 0) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);
    const QImage& inverted = engine.Bitmap(*images[1]).Image();
    EXPECT_EQ(inverted.pixel(0, 0) & 0xFFFFFF, qRgb(55, 245, 245) & 0xFFFFFF);
}

TEST(MetafileProcessor, StripsOfBitsJoinIntoOnePicture) {
    // SetDIBitsToDevice in two strips of a bottom-up 4 × 4 bitmap, bottom
    // strip first, as printers' drivers write them.
    const TColorRef rows[4] = {RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255), RGBColor(255, 255, 255)};
    TEmfBuilder b;
    for (const std::uint32_t start : {0u, 2u}) {
        TzpDib info;
        info.Width = 4;
        info.Height = 4;
        TzpLEWriter w;
        for (int i = 0; i < 4; ++i) w.I32(0);                   // bounds
        for (const std::int32_t v : {10, 20, 0, 0, 4, 4}) w.I32(v);  // destination, source origin and size
        w.U32(static_cast<std::uint32_t>(kEmrSetDIBitsToDeviceFixed));
        w.U32(static_cast<std::uint32_t>(kBitmapInfoHeaderSize));
        w.U32(static_cast<std::uint32_t>(kEmrSetDIBitsToDeviceFixed + kBitmapInfoHeaderSize));
        w.U32(2 * 12);
        w.U32(DIB_RGB_COLORS);
        w.U32(start);
        w.U32(2);
        WriteBitmapInfo(w, info);
        for (std::uint32_t row = start; row < start + 2; ++row) {  // counted from the bottom
            for (int x = 0; x < 4; ++x) {
                w.U8(BlueOf(rows[row]));
                w.U8(GreenOf(rows[row]));
                w.U8(RedOf(rows[row]));
            }
        }
        b.AddRaw(EMR_SETDIBITSTODEVICE, w.Bytes());
    }
    TEngine engine;
    engine.Process(b.Metafile());
    const auto images = engine.All<TzpImageItem>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ((TzpRectD{images[0]->X, images[0]->Y, images[0]->Width, images[0]->Height}), (TzpRectD{10, 20, 4, 4}));
    const QImage& image = engine.Bitmap(*images[0]).Image();
    ASSERT_EQ(image.size(), QSize(4, 4));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(image.pixel(2, y) & 0xFFFFFF, Rgb(rows[3 - y]) & 0xFFFFFF) << "row " << y;
}

TEST(MetafileProcessor, SolidFillsAreRectanglesOfTheBrushAndLeaveTextAlone) {
    // A one-pixel fill under a text's left edge (an underline drawn as a
    // fill) stays a thin rectangle; the text keeps its font.
    TEngine engine;
    engine.Process(Record([](TzpMetafileDC& dc) {
        dc.SetWorldTransform({1.0f / 16, 0, 0, 1.0f / 16, 0, 0});
        dc.SetFont(MakeFont(-160));
        dc.ExtTextOut({160, 160}, 0, nullptr, u"under", {});
        TzpLogBrush ink;
        ink.Color = RGBColor(0, 0, 0);
        dc.FillRect({160, 320, 960, 336}, ink);
        TzpLogBrush hatch;
        hatch.Style = BS_HATCHED;
        hatch.Hatch = HS_CROSS;
        hatch.Color = RGBColor(255, 0, 0);
        dc.FillRect({0, 0, 160, 160}, hatch);
        dc.FillRect({0, 0, 0, 160}, ink);  // empty: nothing is painted
    }));
    const auto texts = engine.All<TzpTextItem>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Font.Style(), fsBold | fsItalic);
    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->Kind, skRectangle);
    ExpectPoints(shapes[0]->Points, {{10, 20}, {60, 21}}, "thin fill");
    EXPECT_EQ(shapes[0]->Brush->Color(), clBlack);
    EXPECT_EQ(shapes[0]->Pen.Color(), clBlack);
    EXPECT_EQ(shapes[0]->Pen.Style(), TPenStyle::psSolid);
    EXPECT_EQ(shapes[1]->Brush->Style(), TBrushStyle::bsCross);
    EXPECT_EQ(shapes[1]->Brush->Color(), clRed);
    EXPECT_EQ(shapes[1]->Pen.Style(), TPenStyle::psClear);
}

TEST(MetafileProcessor, RegionFillsPaintEachRectangleWithTheNamedBrush) {
    TEmfBuilder b;
    TzpLEWriter w;
    const TzpRegion region{{0, 0, 10, 10}, {20, 0, 30, 10}};
    for (int i = 0; i < 4; ++i) w.I32(0);  // bounds
    w.U32(static_cast<std::uint32_t>(RgnDataSize(region)));
    w.U32(1);  // brush handle
    WriteRgnData(w, region);
    b.Add(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x00FF00, 0})
        .Add(EMR_CREATEPEN, {2, PS_SOLID, 7, 0, 0x0000FF})
        .Add(EMR_SELECTOBJECT, {2})
        .AddRaw(EMR_FILLRGN, w.Bytes());
    TEngine engine;
    engine.Process(b.Metafile(), 1, 2);
    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 2u);
    ExpectPoints(shapes[0]->Points, {{2, 1}, {12, 11}}, "first rectangle");
    ExpectPoints(shapes[1]->Points, {{22, 1}, {32, 11}}, "second rectangle");
    for (const TzpShapeItem* s : shapes) {
        EXPECT_EQ(s->Brush->Color(), clLime);
        EXPECT_EQ(s->Pen.Color(), clLime);  // no outline of the selected pen
        EXPECT_EQ(s->Pen.Width(), 1);
    }
}

TEST(MetafileProcessor, DrawingSurfaceRecordingsComeOutAtTheirDevicePlaces) {
    TMetafile metafile;
    metafile.SetWidth(4000);
    metafile.SetHeight(400);
    TzpAffine toDevice;
    TBitmap picture(8, 4);
    {
        QImage pixels(8, 4, QImage::Format_RGB32);
        pixels.fill(qRgb(0, 200, 0));
        picture.SetImage(pixels);
    }
    const std::vector<std::uint8_t> bmp = picture.SaveToBmp();
    {
        TMetafileCanvas canvas(metafile);
        TGPGraphics g(canvas.Handle());
        g.ScaleTransform(1.5f, 1.5f);
        g.TranslateTransform(3.25f, 2.5f);
        toDevice = g.WorldToDevice();
        const TGPSolidBrush red(MakeColor(255, 0, 0));
        g.FillRectangle(&red, 10, 20, 30, 40);
        const TGPPen pen(MakeColor(0, 0, 255), 2);
        g.DrawLine(&pen, 10, 10, 2500, 10);  // its sixteenths of a pixel need 32 bits
        TGPGraphicsPath path(FillModeWinding);
        path.AddRectangle(0, 100, 50, 50);
        path.AddRectangle(10, 110, 20, 20);
        g.FillPath(&red, &path);
        const TGPFont font(u"Liberation Sans", 12, FontStyleRegular, UnitPixel);
        const TGPSolidBrush black(MakeColor(0, 0, 0));
        g.DrawString(u"Hello", -1, &font, TGPPointF{20, 150}, nullptr, &black);
        const TGPImage image(bmp);
        g.DrawImage(&image, TGPRect{100, 100, 16, 8}, 0, 0, 8, 4);
    }
    EXPECT_TRUE(Has(RecordTypes(metafile.Recording()), EMR_POLYLINE));
    TEngine engine;
    TzpMetafileProcessor processor(engine.Host);
    processor.Process(metafile, 0, 0);
    const auto device = [&toDevice](double x, double y) {
        TzpPointD p;
        toDevice.Map(x, y, p.X, p.Y);
        return p;
    };
    const auto bounds = [](const TzpPoints& points) {
        TzpRectD b{points.at(0).X, points.at(0).Y, points.at(0).X, points.at(0).Y};
        for (const TzpPointD& p : points) {
            b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X), std::max(b.Bottom, p.Y)};
        }
        return b;
    };
    const double sixteenth = 1.0 / 16;

    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->Kind, skPolygon);
    EXPECT_EQ(shapes[0]->Brush->Color(), clRed);
    EXPECT_EQ(shapes[0]->Pen.Style(), TPenStyle::psClear);
    const TzpRectD fill = bounds(shapes[0]->Points);
    EXPECT_NEAR(fill.Left, device(10, 20).X, sixteenth);
    EXPECT_NEAR(fill.Top, device(10, 20).Y, sixteenth);
    EXPECT_NEAR(fill.Right, device(40, 60).X, sixteenth);
    EXPECT_NEAR(fill.Bottom, device(40, 60).Y, sixteenth);

    EXPECT_EQ(shapes[1]->Kind, skPolyline);
    EXPECT_EQ(shapes[1]->Pen.Color(), clBlue);
    EXPECT_EQ(shapes[1]->Pen.Width(), 3);
    const TzpRectD line = bounds(shapes[1]->Points);
    // The surface may put a stroke of an odd width on pixel centres: within half a pixel.
    EXPECT_NEAR(line.Left, device(10, 10).X, 0.5 + sixteenth);
    EXPECT_NEAR(line.Right, device(2500, 10).X, 0.5 + sixteenth);
    EXPECT_NEAR(line.Top, device(10, 10).Y, 0.5 + sixteenth);

    const auto polys = engine.All<TzpPolyPolygonItem>();
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->PolygonCount(), 2);
    EXPECT_FALSE(polys[0]->EvenOdd);
    const TzpRectD outer = bounds(polys[0]->Points);
    EXPECT_NEAR(outer.Left, device(0, 100).X, sixteenth);
    EXPECT_NEAR(outer.Bottom, device(50, 150).Y, sixteenth);

    const auto texts = engine.All<TzpTextItem>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Lines.at(0), u"Hello");
    EXPECT_EQ(texts[0]->Font.Name(), "Liberation Sans");
    EXPECT_NEAR(texts[0]->Font.HeightF(), -18, sixteenth);
    ASSERT_EQ(texts[0]->Advances.size(), 5u);
    for (const double a : texts[0]->Advances) EXPECT_GT(a, 3);
    EXPECT_NEAR(texts[0]->Y, device(20, 150).Y, sixteenth);
    EXPECT_GE(texts[0]->X, device(20, 150).X - sixteenth);
    EXPECT_LE(texts[0]->X, device(20, 150).X + 9);
    EXPECT_EQ(texts[0]->Brush.Style(), TBrushStyle::bsClear);

    const auto images = engine.All<TzpImageItem>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(images[0]->X, device(100, 100).X, 1);
    EXPECT_NEAR(images[0]->Y, device(100, 100).Y, 1);
    EXPECT_NEAR(images[0]->X + images[0]->Width, device(116, 108).X, 1);
    EXPECT_NEAR(images[0]->Y + images[0]->Height, device(116, 108).Y, 1);
    EXPECT_EQ(engine.Bitmap(*images[0]).Image().pixel(0, 0) & 0xFFFFFF, qRgb(0, 200, 0) & 0xFFFFFF);
}

TEST(MetafileProcessor, GarbageRecordsNeverCrashOrLeaveNonFiniteItems) {
    std::mt19937 random(20261213);
    const std::uint32_t extremes[] = {0, 1, 2, 3, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x7F800000, 0x7FC00000, 40, 76, 108};
    const auto word = [&] {
        return random() % 3 == 0 ? extremes[random() % std::size(extremes)] : static_cast<std::uint32_t>(random());
    };
    // Every record type with bodies of every short length and wild fields.
    for (std::uint32_t type = 2; type <= 122; ++type) {
        if (type == EMR_EOF) continue;
        TEmfBuilder b;
        b.Add(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0xFF, 0}).Add(EMR_SELECTOBJECT, {1});
        for (std::size_t words = 0; words <= 40; words += 1 + words / 8) {
            std::vector<std::uint8_t> body;
            for (std::size_t i = 0; i < words; ++i) {
                const std::uint32_t v = word();
                for (int k = 0; k < 4; ++k) body.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
            }
            b.AddRaw(type, body);
            b.Add(EMR_RECTANGLE, {0, 0, 10, 10});
        }
        TEngine engine;
        engine.Process(b.Metafile());
        EXPECT_TRUE(AllFinite(engine.Items)) << EmrName(type);
        ASSERT_FALSE(engine.Items.empty()) << EmrName(type);
        EXPECT_NE(dynamic_cast<const TzpEOFItem*>(engine.Items.back().get()), nullptr) << EmrName(type);
    }
    // A recording with every kind of record, its bytes changed at random.
    const TzpDib dib = MakeDib(3, 3, [](int x, int y) { return RGBColor(static_cast<std::uint8_t>(x * 80), static_cast<std::uint8_t>(y * 80), 9); });
    const std::vector<std::uint8_t> clean = Record([&](TzpMetafileDC& dc) {
        dc.SetWorldTransform({0.5f, 0.1f, -0.1f, 0.5f, 3, 4});
        const TzpRegion clip{{0, 0, 50, 50}, {60, 0, 90, 30}};
        dc.SelectClipRegion(&clip);
        dc.SetFont(MakeFont(-30, 450));
        const std::int32_t dx[3] = {10, 10, 10};
        dc.ExtTextOut({5, 5}, 0, nullptr, u"abc", dx);
        const TzpPoint points[4] = {{0, 0}, {40000, 5}, {7, 80000}, {1, 1}};
        const std::uint32_t counts[2] = {2, 2};
        dc.PolyPolygon(points, counts);
        dc.PolyBezier(points);
        dc.StretchDIBits({0, 0, 30, 30}, {0, 0, 3, 3}, dib, SRCCOPY);
        dc.FillRect({1, 1, 9, 9}, TzpLogBrush{});
        dc.SaveDC();
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt({3, 7});
        dc.Ellipse({0, 0, 10, 10});
        dc.RestoreDC(-1);
    }).Bytes();
    TEngine engine;
    TzpMetafileProcessor processor(engine.Host, kMeasurer);
    ASSERT_TRUE(processor.ProcessBytes(clean, 0, 0));
    const std::size_t cleanItems = engine.Items.size();
    EXPECT_GT(cleanItems, 8u);
    // Fields change, record types and sizes stay: the chain remains sound.
    std::vector<std::size_t> fields;
    std::size_t offset = 0;
    while (offset + 8 <= clean.size()) {
        const std::size_t size = clean[offset + 4] | (clean[offset + 5] << 8) | (clean[offset + 6] << 16);
        if (offset > 0) {
            for (std::size_t i = offset + 8; i < offset + size; ++i) fields.push_back(i);
        }
        if (size < 8) break;
        offset += size;
    }
    ASSERT_GT(fields.size(), 100u);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = clean;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            bytes[fields[random() % fields.size()]] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
        }
        TEngine mutated;
        TzpMetafileProcessor p(mutated.Host, kMeasurer);
        ASSERT_TRUE(p.ProcessBytes(bytes, 0, 0)) << "round " << round;
        ASSERT_TRUE(AllFinite(mutated.Items)) << "round " << round;
    }
}

}  // namespace
}  // namespace tolvane
