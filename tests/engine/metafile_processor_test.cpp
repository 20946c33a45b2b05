// The metafile processor: shapes, polygons and polylines in their 16- and
// 32-bit records, pens, switches and path brackets, from metafiles recorded
// through the platform's recorder and a few built by hand.
#include <gtest/gtest.h>

#include "tests/engine/metafile_processor_support.h"

namespace tolvane {
namespace {

using namespace mptest;

TEST(MetafileProcessor, ShapesFillsAndImagesLandWhereTheRecorderPutThem) {
    struct TCase {
        const char* Name;
        std::function<void(TzpDeviceContext&)> Setup;
        TzpRect Logical;  // drawn
        TzpRectD Page;    // where it must land (before the offsets)
    };
    const TCase cases[] = {
        {"identity", [](TzpDeviceContext&) {}, {10, 20, 50, 60}, {10, 20, 50, 60}},
        {"sixteenths", [](TzpDeviceContext& dc) { dc.SetWorldTransform({1.0f / 16, 0, 0, 1.0f / 16, 0, 0}); },
         {161, 322, 808, 968}, {10.0625, 20.125, 50.5, 60.5}},
        {"world", [](TzpDeviceContext& dc) { dc.SetWorldTransform({2, 0, 0, 2, 5, 7}); }, {10, 20, 50, 60}, {25, 47, 105, 127}},
        {"anisotropic",
         [](TzpDeviceContext& dc) {
             dc.SetMapMode(MM_ANISOTROPIC);
             dc.SetWindowExt({100, 100});
             dc.SetViewportExt({50, 200});
             dc.SetViewportOrg({10, 10});
         },
         {0, 0, 100, 50}, {10, 10, 60, 110}},
        {"lometric", [](TzpDeviceContext& dc) { dc.SetMapMode(MM_LOMETRIC); }, {0, 0, 254, -254}, {0, 0, 96, 96}},
        {"window origin", [](TzpDeviceContext& dc) { dc.SetWindowOrg({-10, -20}); }, {0, 0, 10, 10}, {10, 20, 20, 30}},
    };
    for (const TCase& c : cases) {
        for (const double offset : {0.0, 12.5}) {
            const std::string context = std::string(c.Name) + (offset != 0 ? " with offsets" : "");
            const TzpRect& l = c.Logical;
            const TzpEnhMetafile metafile = Record([&](TzpMetafileDC& dc) {
                c.Setup(dc);
                TzpLogBrush brush;
                brush.Color = RGBColor(10, 200, 30);
                dc.SetBrush(brush);
                dc.Rectangle(l);
                dc.Ellipse(l);
                const TzpPoint triangle[3] = {{l.left, l.top}, {l.right, l.top}, {l.left, l.bottom}};
                dc.Polygon(triangle);
                dc.Polyline(triangle);
                dc.MoveTo({l.left, l.top});
                dc.LineTo({l.right, l.bottom});
                dc.RoundRect(l, {std::abs(l.Width()) / 2, std::abs(l.Height()) / 2});
                TzpLogBrush fill;
                fill.Color = RGBColor(200, 0, 0);
                dc.FillRect(l, fill);
                const TzpDib dib = MakeDib(4, 2, [](int, int) { return RGBColor(1, 2, 3); });
                dc.StretchDIBits(l, {0, 0, 4, 2}, dib, SRCCOPY);
            });
            TEngine engine;
            engine.Process(metafile, offset, 2 * offset);
            const TzpRectD p{c.Page.Left + 2 * offset, c.Page.Top + offset, c.Page.Right + 2 * offset, c.Page.Bottom + offset};
            const auto shapes = engine.All<TzpShapeItem>();
            ASSERT_EQ(shapes.size(), 7u) << context;
            const std::uint8_t kinds[] = {skRectangle, skEllipse, skPolygon, skPolyline, skLine, skRoundRect, skRectangle};
            for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(shapes[i]->Kind, kinds[i]) << context << " shape " << i;
            ExpectPoints(shapes[0]->Points, {{p.Left, p.Top}, {p.Right, p.Bottom}}, context + " rectangle");
            ExpectPoints(shapes[1]->Points, {{p.Left, p.Top}, {p.Right, p.Bottom}}, context + " ellipse");
            ExpectPoints(shapes[2]->Points, {{p.Left, p.Top}, {p.Right, p.Top}, {p.Left, p.Bottom}}, context + " polygon");
            ExpectPoints(shapes[3]->Points, {{p.Left, p.Top}, {p.Right, p.Top}, {p.Left, p.Bottom}}, context + " polyline");
            ExpectPoints(shapes[4]->Points, {{p.Left, p.Top}, {p.Right, p.Bottom}}, context + " line");
            ExpectPoints(shapes[5]->Points,
                         {{p.Left, p.Top}, {p.Right, p.Bottom}, {(p.Right - p.Left) / 2, (p.Bottom - p.Top) / 2}},
                         context + " round rectangle", 0.05);
            EXPECT_EQ(shapes[0]->Brush->Color(), 0x1EC80A) << context;
            // The fill (a transfer without a source) covers exactly the rectangle.
            ExpectPoints(shapes[6]->Points, {{p.Left, p.Top}, {p.Right, p.Bottom}}, context + " fill");
            EXPECT_EQ(shapes[6]->Brush->Color(), 0x0000C8) << context;
            EXPECT_EQ(shapes[6]->Pen.Color(), shapes[6]->Brush->Color()) << context;
            EXPECT_EQ(shapes[6]->Pen.Width(), 1) << context;
            // The image: its destination mapped, not its device bounds.
            const auto images = engine.All<TzpImageItem>();
            ASSERT_EQ(images.size(), 1u) << context;
            EXPECT_NEAR(images[0]->X, p.Left, kTolerance) << context;
            EXPECT_NEAR(images[0]->Y, p.Top, kTolerance) << context;
            EXPECT_NEAR(images[0]->Width, p.Right - p.Left, kTolerance) << context;
            EXPECT_NEAR(images[0]->Height, p.Bottom - p.Top, kTolerance) << context;
        }
    }
}

TEST(MetafileProcessor, PenWidthsAreMappedToPagePixels) {
    struct TCase {
        const char* Name;
        TzpXForm World;
        TzpLogPen Pen;
        int Width;
        TPenStyle Style;
    };
    const TCase cases[] = {
        {"hairline", {}, MakePen(PS_SOLID, 0, RGBColor(1, 2, 3)), 1, TPenStyle::psSolid},
        {"five", {}, MakePen(PS_DASH, 5, 0), 5, TPenStyle::psDash},
        {"sixteenths", {1.0f / 16, 0, 0, 1.0f / 16, 0, 0}, MakePen(PS_SOLID, 48, 0), 3, TPenStyle::psSolid},
        {"thin geometric", {1.0f / 16, 0, 0, 1.0f / 16, 0, 0}, MakePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 4, 0), 1,
         TPenStyle::psSolid},
        {"geometric", {1.0f / 16, 0, 0, 1.0f / 16, 0, 0}, MakePen(PS_GEOMETRIC | PS_JOIN_MITER | PS_DOT, 80, 0), 5,
         TPenStyle::psDot},
        {"scaled", {2, 0, 0, 2, 0, 0}, MakePen(PS_SOLID, 3, 0), 6, TPenStyle::psSolid},
        {"null (the stock null pen)", {}, MakePen(PS_NULL, 3, 0), 1, TPenStyle::psClear},
        {"cosmetic under a scale", {16, 0, 0, 16, 0, 0}, MakePen(PS_COSMETIC | PS_ENDCAP_FLAT | PS_SOLID, 1, 0), 1,
         TPenStyle::psSolid},
    };
    for (const TCase& c : cases) {
        TEngine engine;
        engine.Process(Record([&](TzpMetafileDC& dc) {
            dc.SetWorldTransform(c.World);
            dc.SetPen(c.Pen);
            const TzpPoint line[2] = {{1, 1}, {5, 5}};
            dc.Polyline(line);
        }));
        const auto shapes = engine.All<TzpShapeItem>();
        ASSERT_EQ(shapes.size(), 1u) << c.Name;
        EXPECT_EQ(shapes[0]->Pen.Width(), c.Width) << c.Name;
        EXPECT_EQ(shapes[0]->Pen.Style(), c.Style) << c.Name;
        EXPECT_EQ(shapes[0]->Pen.Color(), ToColorForTest(c.Pen.Color)) << c.Name;
    }
}

TEST(MetafileProcessor, ThirtyTwoBitPolyRecordsAreConvertedLikeTheirSixteenBitTwins) {
    using TDraw = std::function<void(TzpDeviceContext&, std::span<const TzpPoint>)>;
    struct TCase {
        const char* Name;
        std::uint32_t Type16;
        std::uint32_t Type32;
        std::size_t Points;
        TDraw Draw;
        std::uint8_t Kind;
        bool FromPosition;  // starts at the current position, which moves to the last point
    };
    const TCase cases[] = {
        {"polyline", EMR_POLYLINE16, EMR_POLYLINE, 4, [](TzpDeviceContext& dc, std::span<const TzpPoint> p) { dc.Polyline(p); },
         skPolyline, false},
        {"polyline-to", EMR_POLYLINETO16, EMR_POLYLINETO, 3,
         [](TzpDeviceContext& dc, std::span<const TzpPoint> p) { dc.PolylineTo(p); }, skPolyline, true},
        {"polygon", EMR_POLYGON16, EMR_POLYGON, 4, [](TzpDeviceContext& dc, std::span<const TzpPoint> p) { dc.Polygon(p); },
         skPolygon, false},
        {"bezier", EMR_POLYBEZIER16, EMR_POLYBEZIER, 4,
         [](TzpDeviceContext& dc, std::span<const TzpPoint> p) { dc.PolyBezier(p); }, skPolyBezier, false},
        {"bezier-to", EMR_POLYBEZIERTO16, EMR_POLYBEZIERTO, 3,
         [](TzpDeviceContext& dc, std::span<const TzpPoint> p) { dc.PolyBezierTo(p); }, skPolyBezier, true},
    };
    const std::vector<TzpPointD> page{{100, 100}, {400, 100}, {400, 300}, {100, 300}};
    for (const TCase& c : cases) {
        for (const int scale : {1, 200}) {  // 200: logical coordinates beyond 16 bits
            const std::string context = std::string(c.Name) + " x" + std::to_string(scale);
            std::vector<TzpPoint> logical;
            for (std::size_t i = 0; i < c.Points; ++i) {
                logical.push_back({static_cast<std::int32_t>(page[i].X) * scale, static_cast<std::int32_t>(page[i].Y) * scale});
            }
            const TzpEnhMetafile metafile = Record([&](TzpMetafileDC& dc) {
                dc.SetWorldTransform({1.0f / scale, 0, 0, 1.0f / scale, 0, 0});
                dc.MoveTo({50 * scale, 60 * scale});
                c.Draw(dc, logical);
                dc.LineTo({0, 0});
            });
            const std::vector<std::uint32_t> types = RecordTypes(metafile);
            EXPECT_TRUE(Has(types, scale == 1 ? c.Type16 : c.Type32)) << context;
            TEngine engine;
            engine.Process(metafile);
            const auto shapes = engine.All<TzpShapeItem>();
            ASSERT_EQ(shapes.size(), 2u) << context;
            std::vector<TzpPointD> want(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(c.Points));
            if (c.FromPosition) want.insert(want.begin(), {50, 60});
            EXPECT_EQ(shapes[0]->Kind, c.Kind) << context;
            ExpectPoints(shapes[0]->Points, want, context, 1e-2);
            // The line after it starts where the record left the current position.
            const TzpPointD from = c.FromPosition ? want.back() : TzpPointD{50, 60};
            ExpectPoints(shapes[1]->Points, {from, {0, 0}}, context + " then a line", 1e-2);
        }
    }
}

TEST(MetafileProcessor, PolyPolygonsKeepTheirFillModeAndPolyPolylinesBecomeOneShapeList) {
    const TzpPoint squares[8] = {{0, 0}, {160, 0}, {160, 160}, {0, 160}, {320, 320}, {480, 320}, {480, 480}, {320, 480}};
    const std::uint32_t counts[2] = {4, 4};
    struct TCase {
        const char* Name;
        std::optional<std::uint32_t> Mode;
        bool EvenOdd;
    };
    const TCase cases[] = {{"default", std::nullopt, true}, {"alternate", ALTERNATE, true}, {"winding", WINDING, false}};
    for (const TCase& c : cases) {
        TEngine engine;
        engine.Process(Record([&](TzpMetafileDC& dc) {
            dc.SetWorldTransform({1.0f / 16, 0, 0, 1.0f / 16, 0, 0});
            if (c.Mode) dc.SetPolyFillMode(*c.Mode);
            TzpLogBrush brush;
            brush.Color = RGBColor(0, 0, 255);
            dc.SetBrush(brush);
            dc.PolyPolygon(squares, counts);
            dc.PolyPolyline(squares, counts);
        }), 0, 5);
        const auto polys = engine.All<TzpPolyPolygonItem>();
        ASSERT_EQ(polys.size(), 1u) << c.Name;
        EXPECT_EQ(polys[0]->EvenOdd, c.EvenOdd) << c.Name;
        EXPECT_EQ(polys[0]->Counts, (std::vector<int>{8, 4, 4})) << c.Name;
        EXPECT_EQ(polys[0]->Brush.Color(), clBlue) << c.Name;
        ExpectPoints(polys[0]->Points, {{5, 0}, {15, 0}, {15, 10}, {5, 10}, {25, 20}, {35, 20}, {35, 30}, {25, 30}}, c.Name);
        const auto lists = engine.All<TzpPolyShapeItem>();
        ASSERT_EQ(lists.size(), 1u) << c.Name;
        ASSERT_EQ(lists[0]->Shapes.size(), 2u) << c.Name;
        for (const auto& shape : lists[0]->Shapes) EXPECT_EQ(shape->Kind, skPolyline) << c.Name;
        ExpectPoints(lists[0]->Shapes[1]->Points, {{25, 20}, {35, 20}, {35, 30}, {25, 30}}, c.Name);
    }
}

TEST(MetafileProcessor, WindingFillOfASelfIntersectingPolygonIsKept) {
    const TzpPoint star[5] = {{50, 0}, {80, 90}, {5, 35}, {95, 35}, {20, 90}};
    const TzpPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct TCase {
        const char* Name;
        std::uint32_t Mode;
        std::span<const TzpPoint> Points;
        bool PolyPolygon;
    };
    const TCase cases[] = {{"star, winding", WINDING, star, true},
                           {"star, alternate", ALTERNATE, star, false},
                           {"square, winding", WINDING, square, false}};
    for (const TCase& c : cases) {
        TEngine engine;
        engine.Process(Record([&](TzpMetafileDC& dc) {
            dc.SetPolyFillMode(c.Mode);
            dc.Polygon(c.Points);
        }));
        const auto polys = engine.All<TzpPolyPolygonItem>();
        const auto shapes = engine.All<TzpShapeItem>();
        ASSERT_EQ(polys.size() + shapes.size(), 1u) << c.Name;
        EXPECT_EQ(polys.size(), c.PolyPolygon ? 1u : 0u) << c.Name;
        if (c.PolyPolygon) {
            EXPECT_FALSE(polys[0]->EvenOdd) << c.Name;
            EXPECT_EQ(polys[0]->Points.size(), c.Points.size()) << c.Name;
        } else {
            EXPECT_EQ(shapes[0]->Kind, skPolygon) << c.Name;
        }
    }
}

TEST(MetafileProcessor, BoxesUnderARotationBecomeTheirOutlines) {
    TEngine engine;
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    engine.Process(Record([&](TzpMetafileDC& dc) {
        dc.SetWorldTransform({c, -s, s, c, 100, 100});
        dc.Rectangle({0, 0, 40, 20});
        dc.Ellipse({-30, -30, 30, 30});
    }));
    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->Kind, skPolygon);
    ExpectPoints(shapes[0]->Points, {{100, 100}, {100 + 40 * c, 100 - 40 * s}, {100 + 40 * c + 20 * s, 100 - 40 * s + 20 * c},
                                     {100 + 20 * s, 100 + 20 * c}}, "rotated rectangle");
    EXPECT_EQ(shapes[1]->Kind, skPolygon);
    ASSERT_GT(shapes[1]->Points.size(), 8u);
    for (const TzpPointD& p : shapes[1]->Points) EXPECT_NEAR(std::hypot(p.X - 100, p.Y - 100), 30, 0.01);
}

TEST(MetafileProcessor, PathBracketsDrawTheirFiguresOnlyWhenFilledOrStroked) {
    TEmfBuilder b;
    b.Add(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0xFF0000, 0}).Add(EMR_SELECTOBJECT, {1});
    b.Add(EMR_BEGINPATH, {})
        .Add(EMR_MOVETOEX, {0, 0})
        .Add(EMR_LINETO, {10, 0})
        .Add(EMR_LINETO, {10, 10})
        .Add(EMR_CLOSEFIGURE, {})
        .Add(EMR_POLYGON16, {0, 0, 0, 0, 3, (20 | (20 << 16)), (30 | (20 << 16)), (30 | (30 << 16))})
        .Add(EMR_ENDPATH, {})
        .Add(EMR_FILLPATH, {0, 0, 0, 0});
    b.Add(EMR_BEGINPATH, {})
        .Add(EMR_MOVETOEX, {0, 50})
        .Add(EMR_POLYLINETO16, {0, 0, 0, 0, 2, (50 | (50 << 16)), (50 | (80 << 16))})
        .Add(EMR_ENDPATH, {})
        .Add(EMR_STROKEPATH, {0, 0, 0, 0});
    b.Add(EMR_BEGINPATH, {})
        .Add(EMR_RECTANGLE, {0, 0, 20, 20})
        .Add(EMR_ENDPATH, {})
        .Add(EMR_SELECTCLIPPATH, {RGN_COPY})
        .Add(EMR_ELLIPSE, {40, 40, 60, 60});
    TEngine engine;
    engine.Process(b.Metafile());
    std::vector<int> kinds;
    for (const TzpPathItem* p : engine.All<TzpPathItem>()) kinds.push_back(p->Kind);
    EXPECT_EQ(kinds, (std::vector<int>{pkBeginPath, pkCloseFigure, pkEndPath, pkFillPath, pkBeginPath, pkEndPath,
                                       pkStrokePath, pkBeginPath, pkEndPath, pkSelectClipPath}));
    const auto polys = engine.All<TzpPolyPolygonItem>();
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->Counts, (std::vector<int>{6, 3, 3}));
    EXPECT_EQ(polys[0]->Brush.Color(), clBlue);
    EXPECT_EQ(polys[0]->Pen.Style(), TPenStyle::psClear);
    ExpectPoints(polys[0]->Points, {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}}, "filled path");
    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 2u);  // the stroked figure and the ellipse after the bracket
    EXPECT_EQ(shapes[0]->Kind, skPolyline);
    EXPECT_FALSE(shapes[0]->Brush.has_value());
    ExpectPoints(shapes[0]->Points, {{0, 50}, {50, 50}, {50, 80}}, "stroked path");
    EXPECT_EQ(shapes[1]->Kind, skEllipse);
    const std::optional<QRegion> clip = ClipAtShapes(engine.Items).back();
    ASSERT_TRUE(clip.has_value());
    EXPECT_TRUE(clip->contains(QPoint(10, 10)));
    EXPECT_FALSE(clip->contains(QPoint(30, 30)));
}

TEST(MetafileProcessor, SwitchesAndTheTextListDecideWhereItemsGo) {
    struct TCase {
        const char* Name;
        bool Text, Image, Shape, Sort;
        std::size_t Texts, TextsInTextList, Images, Shapes;
    };
    const TCase cases[] = {
        {"all", true, true, true, false, 1, 0, 1, 3},
        {"sorted text", true, true, true, true, 0, 1, 1, 3},
        {"no text", false, true, true, false, 0, 0, 1, 3},
        {"no images", true, false, true, false, 1, 0, 0, 3},
        {"no shapes", true, true, false, false, 1, 0, 1, 0},
    };
    const TzpDib dib = MakeDib(2, 2, [](int, int) { return RGBColor(0, 0, 0); });
    const TzpEnhMetafile metafile = Record([&](TzpMetafileDC& dc) {
        dc.Rectangle({0, 0, 4, 4});
        const TzpPoint bezier[4] = {{0, 0}, {1, 5}, {5, 1}, {6, 6}};
        dc.PolyBezier(bezier);
        dc.FillRect({0, 0, 3, 3}, TzpLogBrush{});
        dc.ExtTextOut({1, 1}, 0, nullptr, u"t", {});
        dc.StretchDIBits({0, 0, 2, 2}, {0, 0, 2, 2}, dib, SRCCOPY);
    });
    for (const TCase& c : cases) {
        TEngine engine;
        engine.Host.TextSwitch = c.Text;
        engine.Host.ImageSwitch = c.Image;
        engine.Host.ShapeSwitch = c.Shape;
        engine.Host.SortText = c.Sort;
        engine.Process(metafile);
        EXPECT_EQ(engine.All<TzpTextItem>().size(), c.Texts) << c.Name;
        EXPECT_EQ(engine.TextItems.size(), c.TextsInTextList) << c.Name;
        EXPECT_EQ(engine.All<TzpImageItem>().size(), c.Images) << c.Name;
        EXPECT_EQ(engine.Images.size(), c.Images) << c.Name;
        EXPECT_EQ(engine.All<TzpShapeItem>().size(), c.Shapes) << c.Name;
        ASSERT_FALSE(engine.Items.empty()) << c.Name;
        const auto* eof = dynamic_cast<const TzpEOFItem*>(engine.Items.back().get());
        ASSERT_NE(eof, nullptr) << c.Name;
        EXPECT_TRUE(eof->Last) << c.Name;
    }
}

TEST(MetafileProcessor, MetafilesWithoutARecordingGiveNothing) {
    TEngine engine;
    TzpMetafileProcessor processor(engine.Host, kMeasurer);
    processor.Process(TMetafile(), 0, 0);
    processor.Process(TzpEnhMetafile(), 0, 0);
    EXPECT_TRUE(engine.Items.empty());
    EXPECT_FALSE(processor.ProcessBytes(std::vector<std::uint8_t>{1, 2, 3}, 0, 0));
    EXPECT_TRUE(engine.Items.empty());
}

TEST(MetafileProcessor, CommentsMakeNoItems) {
    TEngine engine;
    engine.Process(Record([](TzpMetafileDC& dc) {
        const std::uint8_t plus[] = {'E', 'M', 'F', '+', 1, 0x40, 0, 0, 28, 0, 0, 0};
        dc.GdiComment(plus);
        const std::uint8_t other[] = {'G', 'D', 'I', 'C', 2, 0, 0, 0};
        dc.GdiComment(other);
    }));
    ASSERT_EQ(engine.Items.size(), 1u);
    EXPECT_NE(dynamic_cast<const TzpEOFItem*>(engine.Items[0].get()), nullptr);
}

}  // namespace
}  // namespace tolvane
