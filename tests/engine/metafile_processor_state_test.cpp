// The metafile processor's model of the device context: clip changes,
// saved states, the object table, stock objects and the mapping records.
#include <gtest/gtest.h>

#include "tests/engine/metafile_processor_support.h"

namespace tolvane {
namespace {

using namespace mptest;

TEST(MetafileProcessor, ClipChangesResetsAndRestoresBecomeClipItems) {
    // Regions are in device pixels whatever the mapping; the offsets move them.
    TEngine engine;
    engine.Process(Record([](TzpMetafileDC& dc) {
        dc.SetWorldTransform({1.0f / 16, 0, 0, 1.0f / 16, 0, 0});
        const TzpRect box{0, 0, 160, 160};
        const TzpRegion a{{10, 10, 50, 50}, {60, 10, 90, 40}};
        dc.SelectClipRegion(&a);
        dc.Rectangle(box);
        const TzpRegion b{{0, 0, 30, 30}};
        dc.SelectClipRegion(&b);
        dc.Rectangle(box);
        dc.SaveDC();
        dc.IntersectClipRect({320, 320, 1600, 1600});  // 20..100 on the page
        dc.Rectangle(box);
        dc.RestoreDC(-1);
        dc.Rectangle(box);
        dc.SelectClipRegion(nullptr);
        dc.Rectangle(box);
    }), 7, 5);
    const auto at = [](int l, int t, int r, int b) { return QRegion(QRect(l + 5, t + 7, r - l, b - t)); };
    const std::vector<std::optional<QRegion>> want{at(10, 10, 50, 50) + at(60, 10, 90, 40), at(0, 0, 30, 30),
                                                   at(20, 20, 30, 30), at(0, 0, 30, 30), std::nullopt};
    const std::vector<std::optional<QRegion>> got = ClipAtShapes(engine.Items);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].has_value(), want[i].has_value()) << "shape " << i;
        if (want[i]) {
            EXPECT_EQ(*got[i], *want[i]) << "shape " << i;
        }
    }
    const auto clips = engine.All<TzpClipItem>();
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips[0]->Mode, static_cast<int>(RGN_AND));
    EXPECT_FALSE(clips[0]->Reset);
}

TEST(MetafileProcessor, HandBuiltClipRecordsFollowTheDeviceContext) {
    // Records the recorder never writes: a replacing region, an
    // intersection with a logical rectangle, an exclusion, an offset.
    TEmfBuilder b;
    const auto region = [](std::initializer_list<TzpRect> rects, std::uint32_t mode) {
        TzpLEWriter w;
        w.U32(static_cast<std::uint32_t>(RgnDataSize(TzpRegion(rects))));
        w.U32(mode);
        WriteRgnData(w, TzpRegion(rects));
        return w.Bytes();
    };
    const auto rect = [&b] { b.Add(EMR_RECTANGLE, {0, 0, 10, 10}); };
    b.AddRaw(EMR_EXTSELECTCLIPRGN, region({{0, 0, 100, 100}}, RGN_COPY));
    rect();
    b.Add(EMR_SETWORLDTRANSFORM, {0x3F800000, 0, 0, 0x3F800000, 0x41200000, 0});  // identity, then x + 10
    b.Add(EMR_INTERSECTCLIPRECT, {0, 0, 50, 50});                                 // device 10..60 × 0..50
    rect();
    b.Add(EMR_EXCLUDECLIPRECT, {0, 0, 10, 10});  // device 10..20 × 0..10
    rect();
    b.Add(EMR_OFFSETCLIPRGN, {5, 5});
    rect();
    b.AddRaw(EMR_EXTSELECTCLIPRGN, region({{0, 0, 8, 8}}, RGN_OR));
    rect();
    b.Add(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY});
    rect();
    TEngine engine;
    engine.Process(b.Metafile());
    const QRegion r1(QRect(10, 0, 50, 50));
    const QRegion r2 = r1.subtracted(QRegion(QRect(10, 0, 10, 10)));
    const QRegion r3 = r2.translated(5, 5);
    const QRegion r4 = r3.united(QRegion(QRect(0, 0, 8, 8)));
    const std::vector<std::optional<QRegion>> want{QRegion(QRect(0, 0, 100, 100)), r1, r2, r3, r4, std::nullopt};
    const std::vector<std::optional<QRegion>> got = ClipAtShapes(engine.Items);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].has_value(), want[i].has_value()) << "shape " << i;
        if (want[i]) {
            EXPECT_EQ(*got[i], *want[i]) << "shape " << i;
        }
    }
}

// A clip path of a square with a square hole: the hole stays out of the clip
// under the alternate rule, and under the winding rule when the inner square
// winds the other way; winding the same way it fills the hole.
TEST(MetafileProcessor, ClipPathKeepsItsHoleAsTheFillRuleSays) {
    struct TCase {
        const char* Name;
        std::uint32_t FillMode;
        bool InnerOtherWay;
        bool Holed;
    };
    const TCase cases[] = {
        {"alternate, same way", ALTERNATE, false, true},
        {"alternate, other way", ALTERNATE, true, true},
        {"winding, same way", WINDING, false, false},
        {"winding, other way", WINDING, true, true},
    };
    const auto xy = [](std::int64_t x, std::int64_t y) { return x | (y << 16); };
    for (const TCase& c : cases) {
        TEmfBuilder b;
        b.Add(EMR_SETPOLYFILLMODE, {c.FillMode})
            .Add(EMR_BEGINPATH, {})
            .Add(EMR_POLYGON16, {0, 0, 0, 0, 4, xy(10, 10), xy(90, 10), xy(90, 90), xy(10, 90)});
        if (c.InnerOtherWay) b.Add(EMR_POLYGON16, {0, 0, 0, 0, 4, xy(30, 30), xy(30, 70), xy(70, 70), xy(70, 30)});
        else b.Add(EMR_POLYGON16, {0, 0, 0, 0, 4, xy(30, 30), xy(70, 30), xy(70, 70), xy(30, 70)});
        b.Add(EMR_ENDPATH, {}).Add(EMR_SELECTCLIPPATH, {RGN_COPY}).Add(EMR_RECTANGLE, {0, 0, 100, 100});
        TEngine engine;
        engine.Process(b.Metafile());
        const std::vector<std::optional<QRegion>> clips = ClipAtShapes(engine.Items);
        ASSERT_EQ(clips.size(), 1u) << c.Name;
        ASSERT_TRUE(clips[0].has_value()) << c.Name;
        const QRegion& clip = *clips[0];
        EXPECT_EQ(clip.boundingRect(), QRect(10, 10, 80, 80)) << c.Name;
        EXPECT_EQ(clip.contains(QPoint(50, 50)), !c.Holed) << c.Name;
        EXPECT_EQ(clip.contains(QRect(30, 30, 40, 40)), !c.Holed) << c.Name;
        EXPECT_EQ(clip.intersected(QRect(10, 10, 80, 20)), QRegion(10, 10, 80, 20)) << c.Name;
    }
}

TEST(MetafileProcessor, RestoringAStateBringsBackEverythingItSaved) {
    TEngine engine;
    engine.Process(Record([](TzpMetafileDC& dc) {
        dc.SetPen(MakePen(PS_SOLID, 0, RGBColor(255, 0, 0)));
        TzpLogBrush blue;
        blue.Color = RGBColor(0, 0, 255);
        dc.SetBrush(blue);
        dc.SaveDC();
        dc.SetPen(MakePen(PS_DASH, 0, RGBColor(0, 255, 0)));
        TzpLogBrush none;
        none.Style = BS_NULL;
        dc.SetBrush(none);
        dc.SetWorldTransform({2, 0, 0, 2, 0, 0});
        dc.Rectangle({0, 0, 10, 10});
        dc.RestoreDC(-1);
        dc.Rectangle({0, 0, 10, 10});
    }));
    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->Pen.Color(), clLime);
    EXPECT_EQ(shapes[0]->Pen.Style(), TPenStyle::psDash);
    EXPECT_EQ(shapes[0]->Brush->Style(), TBrushStyle::bsClear);
    ExpectPoints(shapes[0]->Points, {{0, 0}, {20, 20}}, "inside");
    EXPECT_EQ(shapes[1]->Pen.Color(), clRed);
    EXPECT_EQ(shapes[1]->Pen.Style(), TPenStyle::psSolid);
    EXPECT_EQ(shapes[1]->Brush->Style(), TBrushStyle::bsSolid);
    EXPECT_EQ(shapes[1]->Brush->Color(), clBlue);
    ExpectPoints(shapes[1]->Points, {{0, 0}, {10, 10}}, "restored");
}

TEST(MetafileProcessor, RestoreLevelsCountAsTheDeviceContextCountsThem) {
    // Pens 1, 2, 3 red, green, blue; saves after selecting 1 and 2, then a restore and a line.
    struct TCase {
        const char* Name;
        std::vector<std::int32_t> Levels;
        TColor Pen;
        std::size_t Resets;  // clip items announcing the restored clip
    };
    const TCase cases[] = {
        {"last", {-1}, clLime, 1}, {"first", {1}, clRed, 1},  {"second", {2}, clLime, 1},
        {"two back", {-2}, clRed, 1}, {"never saved", {3}, clBlue, 0}, {"too far back", {-3}, clBlue, 0},
        {"zero", {0}, clBlue, 0},   {"twice", {-1, -1}, clRed, 2},
    };
    for (const TCase& c : cases) {
        TEmfBuilder b;
        b.Add(EMR_CREATEPEN, {1, PS_SOLID, 0, 0, 0x0000FF})
            .Add(EMR_CREATEPEN, {2, PS_SOLID, 0, 0, 0x00FF00})
            .Add(EMR_CREATEPEN, {3, PS_SOLID, 0, 0, 0xFF0000})
            .Add(EMR_SELECTOBJECT, {1})
            .Add(EMR_SAVEDC, {})
            .Add(EMR_SELECTOBJECT, {2})
            .Add(EMR_SAVEDC, {})
            .Add(EMR_SELECTOBJECT, {3});
        for (const std::int32_t level : c.Levels) b.Add(EMR_RESTOREDC, {level});
        b.Add(EMR_LINETO, {10, 10});
        TEngine engine;
        engine.Process(b.Metafile());
        const auto shapes = engine.All<TzpShapeItem>();
        ASSERT_EQ(shapes.size(), 1u) << c.Name;
        EXPECT_EQ(shapes[0]->Pen.Color(), c.Pen) << c.Name;
        const auto clips = engine.All<TzpClipItem>();
        EXPECT_EQ(clips.size(), c.Resets) << c.Name;
        for (const TzpClipItem* clip : clips) EXPECT_TRUE(clip->Reset) << c.Name;
    }
}

TEST(MetafileProcessor, ObjectTableKeepsHandlesInPlace) {
    TEmfBuilder b;
    b.Add(EMR_CREATEPEN, {1, PS_SOLID, 0, 0, 0x0000FF})
        .Add(EMR_CREATEPEN, {2, PS_SOLID, 0, 0, 0x00FF00})
        .Add(EMR_DELETEOBJECT, {2})
        .Add(EMR_CREATEPEN, {3, PS_SOLID, 0, 0, 0xFF0000})
        .Add(EMR_SELECTOBJECT, {3})
        .Add(EMR_LINETO, {1, 1})
        .Add(EMR_SELECTOBJECT, {2})  // deleted: the blue pen stays
        .Add(EMR_LINETO, {2, 2})
        .Add(EMR_CREATEPEN, {900, PS_DOT, 0, 0, 0x00FFFF})  // a handle far beyond the others
        .Add(EMR_SELECTOBJECT, {900})
        .Add(EMR_LINETO, {3, 3})
        .Add(EMR_CREATEPEN, {0x10000, PS_SOLID, 0, 0, 0xFFFFFF})  // beyond any table: ignored
        .Add(EMR_SELECTOBJECT, {0x10000})
        .Add(EMR_LINETO, {4, 4});
    TEngine engine;
    engine.Process(b.Metafile());
    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0]->Pen.Color(), clBlue);
    EXPECT_EQ(shapes[1]->Pen.Color(), clBlue);
    EXPECT_EQ(shapes[2]->Pen.Color(), clYellow);
    EXPECT_EQ(shapes[2]->Pen.Style(), TPenStyle::psDot);
    EXPECT_EQ(shapes[3]->Pen.Color(), clYellow);
}

TEST(MetafileProcessor, StockObjectsHaveTheirSystemValues) {
    struct TCase {
        std::uint32_t Handle;
        bool Brush;
        TColor Color;
        bool Clear;
    };
    const TCase cases[] = {
        {WHITE_BRUSH, true, clWhite, false},    {LTGRAY_BRUSH, true, clSilver, false}, {GRAY_BRUSH, true, clGray, false},
        {DKGRAY_BRUSH, true, 0x404040, false},  {BLACK_BRUSH, true, clBlack, false},   {NULL_BRUSH, true, 0, true},
        {DC_BRUSH, true, clWhite, false},       {WHITE_PEN, false, clWhite, false},    {BLACK_PEN, false, clBlack, false},
        {NULL_PEN, false, 0, true},             {DC_PEN, false, clBlack, false},
    };
    for (const TCase& c : cases) {
        TEmfBuilder b;
        b.Add(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x123456, 0})
            .Add(EMR_CREATEPEN, {2, PS_DOT, 0, 0, 0x654321})
            .Add(EMR_SELECTOBJECT, {1})
            .Add(EMR_SELECTOBJECT, {2})
            .Add(EMR_SELECTOBJECT, {c.Handle})
            .Add(EMR_RECTANGLE, {0, 0, 5, 5});
        TEngine engine;
        engine.Process(b.Metafile());
        const auto shapes = engine.All<TzpShapeItem>();
        ASSERT_EQ(shapes.size(), 1u) << std::hex << c.Handle;
        if (c.Brush) {
            EXPECT_EQ(shapes[0]->Brush->Style() == TBrushStyle::bsClear, c.Clear) << std::hex << c.Handle;
            if (!c.Clear) {
                EXPECT_EQ(shapes[0]->Brush->Color(), c.Color) << std::hex << c.Handle;
            }
            EXPECT_EQ(shapes[0]->Pen.Color(), 0x654321) << std::hex << c.Handle;
        } else {
            EXPECT_EQ(shapes[0]->Pen.Style() == TPenStyle::psClear, c.Clear) << std::hex << c.Handle;
            if (!c.Clear) {
                EXPECT_EQ(shapes[0]->Pen.Color(), c.Color) << std::hex << c.Handle;
            }
            EXPECT_EQ(shapes[0]->Brush->Color(), 0x123456) << std::hex << c.Handle;
        }
    }
    // The recorder selects the stock brush for a dark grey one: its colour survives.
    TEngine engine;
    engine.Process(Record([](TzpMetafileDC& dc) {
        TzpLogBrush grey;
        grey.Color = RGBColor(64, 64, 64);
        dc.SetBrush(grey);
        dc.Rectangle({0, 0, 5, 5});
    }));
    ASSERT_EQ(engine.All<TzpShapeItem>().size(), 1u);
    EXPECT_EQ(engine.All<TzpShapeItem>()[0]->Brush->Color(), 0x404040);
}

TEST(MetafileProcessor, MappingRecordsChangeWhereLaterShapesLand) {
    const std::uint32_t one = 0x3F800000, two = 0x40000000;
    struct TCase {
        const char* Name;
        std::function<void(TEmfBuilder&)> Records;
        TzpRectD Page;  // of the rectangle (0, 0, 10, 10)
    };
    const TCase cases[] = {
        {"identity whatever the record holds",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETWORLDTRANSFORM, {two, 0, 0, two, 0, 0});
             b.Add(EMR_MODIFYWORLDTRANSFORM, {0x7F800000, 0, 0, 0x7F800000, 0x7FC00000, 0, MWT_IDENTITY});
         },
         {0, 0, 10, 10}},
        {"left multiply",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETWORLDTRANSFORM, {one, 0, 0, one, 0x41200000, 0});  // x + 10
             b.Add(EMR_MODIFYWORLDTRANSFORM, {two, 0, 0, two, 0, 0, MWT_LEFTMULTIPLY});  // scale first
         },
         {10, 0, 30, 20}},
        {"right multiply",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETWORLDTRANSFORM, {one, 0, 0, one, 0x41200000, 0});
             b.Add(EMR_MODIFYWORLDTRANSFORM, {two, 0, 0, two, 0, 0, MWT_RIGHTMULTIPLY});  // scale last
         },
         {20, 0, 40, 20}},
        {"non-finite transform ignored",
         [&](TEmfBuilder& b) { b.Add(EMR_SETWORLDTRANSFORM, {0x7FC00000, 0, 0, one, 0, 0}); },
         {0, 0, 10, 10}},
        {"scaled viewport",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETMAPMODE, {MM_ANISOTROPIC});
             b.Add(EMR_SETWINDOWEXTEX, {100, 100});
             b.Add(EMR_SETVIEWPORTEXTEX, {100, 100});
             b.Add(EMR_SCALEVIEWPORTEXTEX, {3, 2, 5, 1});
         },
         {0, 0, 15, 50}},
        {"text mode resets the extents and keeps the origins",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETMAPMODE, {MM_ANISOTROPIC});
             b.Add(EMR_SETWINDOWEXTEX, {1, 1});
             b.Add(EMR_SETVIEWPORTEXTEX, {4, 4});
             b.Add(EMR_SETWINDOWORGEX, {-10, -20});
             b.Add(EMR_SETMAPMODE, {MM_TEXT});
         },
         {10, 20, 20, 30}},
        {"extents ignored outside the scaling modes",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETWINDOWEXTEX, {1, 1});
             b.Add(EMR_SETVIEWPORTEXTEX, {4, 4});
         },
         {0, 0, 10, 10}},
        {"isotropic keeps the aspect",
         [&](TEmfBuilder& b) {
             b.Add(EMR_SETMAPMODE, {MM_ISOTROPIC});
             b.Add(EMR_SETWINDOWEXTEX, {10, 10});
             b.Add(EMR_SETVIEWPORTEXTEX, {30, 20});
         },
         {0, 0, 20, 20}},
    };
    for (const TCase& c : cases) {
        TEmfBuilder b;
        c.Records(b);
        b.Add(EMR_RECTANGLE, {0, 0, 10, 10});
        TEngine engine;
        engine.Process(b.Metafile());
        const auto shapes = engine.All<TzpShapeItem>();
        ASSERT_EQ(shapes.size(), 1u) << c.Name;
        ExpectPoints(shapes[0]->Points, {{c.Page.Left, c.Page.Top}, {c.Page.Right, c.Page.Bottom}}, c.Name);
    }
}

}  // namespace
}  // namespace tolvane
