// The metafile processor's text items: the top-left corner from every
// alignment, rotation, advances, fonts, the background, the record forms and
// current-position text.
#include <gtest/gtest.h>

#include "tests/engine/metafile_processor_support.h"

namespace tolvane {
namespace {

using namespace mptest;

TEST(MetafileProcessor, TextLandsWithItsTopLeftCornerAndAdvances) {
    // A 20-pixel font recorded in sixteenths, reference point (100, 100),
    // advances 10, 12, 8; the estimating measurer's ascent is 0.905 em and
    // its cell 1.117 em.
    const double ascent = 18.1, cell = 22.34, width = 30;
    struct TCase {
        const char* Name;
        std::uint32_t Align;
        std::int32_t Escapement;
        TzpPointD TopLeft;
    };
    const TCase cases[] = {
        {"top left", TA_TOP | TA_LEFT, 0, {100, 100}},
        {"baseline left", TA_BASELINE | TA_LEFT, 0, {100, 100 - ascent}},
        {"bottom left", TA_BOTTOM | TA_LEFT, 0, {100, 100 - cell}},
        {"top centre", TA_TOP | TA_CENTER, 0, {100 - width / 2, 100}},
        {"top right", TA_TOP | TA_RIGHT, 0, {100 - width, 100}},
        {"baseline right", TA_BASELINE | TA_RIGHT, 0, {100 - width, 100 - ascent}},
        {"bottom centre", TA_BOTTOM | TA_CENTER, 0, {100 - width / 2, 100 - cell}},
        // Rotated a quarter turn: the baseline runs up the page, the top of the glyphs to the left.
        {"up, top left", TA_TOP | TA_LEFT, 900, {100, 100}},
        {"up, baseline left", TA_BASELINE | TA_LEFT, 900, {100 - ascent, 100}},
        {"up, top right", TA_TOP | TA_RIGHT, 900, {100, 100 + width}},
        {"up, baseline centre", TA_BASELINE | TA_CENTER, 900, {100 - ascent, 100 + width / 2}},
    };
    for (const TCase& c : cases) {
        TEngine engine;
        engine.Process(Record([&](TzpMetafileDC& dc) {
            dc.SetWorldTransform({1.0f / 16, 0, 0, 1.0f / 16, 0, 0});
            dc.SetFont(MakeFont(-320, c.Escapement));
            dc.SetTextAlign(c.Align);
            dc.SetTextColor(RGBColor(0, 128, 0));
            const std::int32_t dx[3] = {160, 192, 128};
            dc.ExtTextOut({1600, 1600}, 0, nullptr, u"ABC", dx);
        }), 3, 2);
        const auto texts = engine.All<TzpTextItem>();
        ASSERT_EQ(texts.size(), 1u) << c.Name;
        const TzpTextItem& t = *texts[0];
        EXPECT_NEAR(t.X, c.TopLeft.X + 2, 0.1) << c.Name;
        EXPECT_NEAR(t.Y, c.TopLeft.Y + 3, 0.1) << c.Name;
        EXPECT_EQ(t.Angle, c.Escapement / 10) << c.Name;
        ASSERT_EQ(t.Lines.size(), 1u) << c.Name;
        EXPECT_EQ(t.Lines[0], u"ABC") << c.Name;
        ASSERT_EQ(t.Advances.size(), 3u) << c.Name;
        EXPECT_NEAR(t.Advances[0], 10, kTolerance) << c.Name;
        EXPECT_NEAR(t.Advances[1], 12, kTolerance) << c.Name;
        EXPECT_NEAR(t.Advances[2], 8, kTolerance) << c.Name;
        EXPECT_TRUE(t.FromMetafile) << c.Name;
        EXPECT_EQ(t.Font.Name(), "Liberation Serif") << c.Name;
        EXPECT_NEAR(t.Font.HeightF(), -20, kTolerance) << c.Name;
        EXPECT_EQ(t.Font.Size(), 15) << c.Name;
        EXPECT_TRUE(t.Font.Bold()) << c.Name;
        EXPECT_TRUE(t.Font.Italic()) << c.Name;
        EXPECT_EQ(t.Font.Color(), clGreen) << c.Name;
        EXPECT_FALSE(t.Clipped()) << c.Name;
    }
}

TEST(MetafileProcessor, TextBackgroundIsOpaqueOnlyWhenTheModeSaysSo) {
    struct TCase {
        const char* Name;
        std::uint32_t Mode;
        TColorRef Background;
        TBrushStyle Style;
        TColor Color;
    };
    const TCase cases[] = {
        {"opaque red", OPAQUE, RGBColor(255, 0, 0), TBrushStyle::bsSolid, clRed},
        {"opaque white", OPAQUE, RGBColor(255, 255, 255), TBrushStyle::bsSolid, clWhite},
        // A transparent background keeps no colour a writer could take for an opaque one.
        {"transparent red", TRANSPARENT, RGBColor(255, 0, 0), TBrushStyle::bsClear, clWhite},
        {"transparent white", TRANSPARENT, RGBColor(255, 255, 255), TBrushStyle::bsClear, clWhite},
    };
    for (const TCase& c : cases) {
        TEngine engine;
        engine.Process(Record([&](TzpMetafileDC& dc) {
            dc.SetBkMode(c.Mode);
            dc.SetBkColor(c.Background);
            dc.ExtTextOut({5, 5}, 0, nullptr, u"x", {});
        }));
        const auto texts = engine.All<TzpTextItem>();
        ASSERT_EQ(texts.size(), 1u) << c.Name;
        EXPECT_EQ(texts[0]->Brush.Style(), c.Style) << c.Name;
        EXPECT_EQ(texts[0]->Brush.Color(), c.Color) << c.Name;
    }
}

TEST(MetafileProcessor, TextCharactersFromEveryRecordForm) {
    // Hand-built text records: the narrow form through the ANSI code page,
    // the wide form with codes of 0 and symbol-font codes.
    struct TCase {
        const char* Name;
        bool Wide;
        std::u16string Face;
        std::vector<std::uint16_t> Codes;
        std::vector<std::int32_t> Dx;
        std::u16string Text;
        std::vector<double> Advances;
        double X;
    };
    const TCase cases[] = {
        {"narrow", false, u"Arial", {'A', 0x80, 0xE9}, {5, 6, 7}, u"A\u20AC\u00E9", {5, 6, 7}, 10},
        {"wide", true, u"Arial", {'A', 0x3B1}, {}, u"A\u03B1", {}, 10},
        {"code 0 inside", true, u"Arial", {'A', 0, 'B'}, {5, 6, 7}, u"AB", {11, 7}, 10},
        {"code 0 first", true, u"Arial", {0, 'B'}, {4, 7}, u"B", {7}, 14},
        {"symbol codes", true, u"Symbol", {0xF061, 0xF062, 0x3B1}, {}, u"ab\u03B1", {}, 10},
    };
    for (const TCase& c : cases) {
        TEmfBuilder b;
        TzpLEWriter font;
        font.U32(1);
        TzpLogFont lf;
        lf.Height = -12;
        lf.FaceName = c.Face;
        WriteLogFontW(font, lf);
        b.AddRaw(EMR_EXTCREATEFONTINDIRECTW, font.Bytes()).Add(EMR_SELECTOBJECT, {1});
        TzpLEWriter w;
        for (int i = 0; i < 4; ++i) w.I32(0);  // bounds
        w.U32(GM_COMPATIBLE);
        w.F32(0);
        w.F32(0);
        w.I32(10);  // reference point
        w.I32(20);
        w.U32(static_cast<std::uint32_t>(c.Codes.size()));
        const std::size_t stringAt = kEmrExtTextOutFixed;
        const std::size_t stringBytes = (c.Codes.size() * (c.Wide ? 2 : 1) + 3) / 4 * 4;
        w.U32(static_cast<std::uint32_t>(stringAt));
        w.U32(0);  // options
        for (int i = 0; i < 4; ++i) w.I32(0);
        w.U32(c.Dx.empty() ? 0 : static_cast<std::uint32_t>(stringAt + stringBytes));
        for (const std::uint16_t code : c.Codes) {
            if (c.Wide) w.U16(code);
            else w.U8(static_cast<std::uint8_t>(code));
        }
        w.Pad(4);
        for (const std::int32_t d : c.Dx) w.I32(d);
        b.AddRaw(c.Wide ? EMR_EXTTEXTOUTW : EMR_EXTTEXTOUTA, w.Bytes());
        TEngine engine;
        engine.Process(b.Metafile());
        const auto texts = engine.All<TzpTextItem>();
        ASSERT_EQ(texts.size(), 1u) << c.Name;
        EXPECT_EQ(texts[0]->Lines.at(0), c.Text) << c.Name;
        ASSERT_EQ(texts[0]->Advances.size(), c.Advances.size()) << c.Name;
        for (std::size_t i = 0; i < c.Advances.size(); ++i) EXPECT_NEAR(texts[0]->Advances[i], c.Advances[i], kTolerance) << c.Name;
        EXPECT_NEAR(texts[0]->X, c.X, kTolerance) << c.Name;
        EXPECT_NEAR(texts[0]->Y, 20, kTolerance) << c.Name;
    }
}

TEST(MetafileProcessor, CurrentPositionTextFollowsTheTextDrawnBefore) {
    TEngine engine;
    const std::int32_t dx[2] = {5, 7};
    engine.Process(Record([&](TzpMetafileDC& dc) {
        dc.SetTextAlign(TA_UPDATECP);
        dc.MoveTo({10, 10});
        dc.ExtTextOut({0, 0}, 0, nullptr, u"AB", dx);
        dc.ExtTextOut({0, 0}, 0, nullptr, u"CD", dx);
        dc.MoveTo({50, 60});
        dc.ExtTextOut({0, 0}, 0, nullptr, u"EF", dx);
    }));
    const auto texts = engine.All<TzpTextItem>();
    ASSERT_EQ(texts.size(), 3u);
    ExpectPoints({{texts[0]->X, texts[0]->Y}, {texts[1]->X, texts[1]->Y}, {texts[2]->X, texts[2]->Y}},
                 {{10, 10}, {22, 10}, {50, 60}}, "positions");
    // Without the engine's current-position flag the record's point counts.
    TEngine plain;
    plain.Host.CurrentPositionText = false;
    plain.Process(Record([&](TzpMetafileDC& dc) {
        dc.SetTextAlign(TA_UPDATECP);
        dc.MoveTo({10, 10});
        dc.ExtTextOut({3, 4}, 0, nullptr, u"AB", dx);
    }));
    ASSERT_EQ(plain.All<TzpTextItem>().size(), 1u);
    EXPECT_NEAR(plain.All<TzpTextItem>()[0]->X, 3, kTolerance);
}

TEST(MetafileProcessor, ClippedAndOpaqueTextRectangles) {
    TEngine engine;
    engine.Process(Record([](TzpMetafileDC& dc) {
        dc.SetWorldTransform({0.5f, 0, 0, 0.5f, 0, 0});
        dc.SetBkColor(RGBColor(0, 0, 255));
        const TzpRect rect{20, 20, 120, 60};
        dc.ExtTextOut({20, 20}, ETO_CLIPPED | ETO_OPAQUE, &rect, u"boxed", {});
    }));
    const auto texts = engine.All<TzpTextItem>();
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_TRUE(texts[0]->Clipped());
    EXPECT_EQ(texts[0]->ClipRect(), (TzpRectD{10, 10, 60, 30}));
    const auto shapes = engine.All<TzpShapeItem>();
    ASSERT_EQ(shapes.size(), 1u);  // the opaque rectangle, before the text
    EXPECT_EQ(shapes[0]->Kind, skRectangle);
    EXPECT_EQ(shapes[0]->Brush->Color(), clBlue);
    ExpectPoints(shapes[0]->Points, {{10, 10}, {60, 30}}, "opaque rectangle");
    EXPECT_TRUE(dynamic_cast<const TzpShapeItem*>(engine.Items[0].get()) != nullptr);
}

}  // namespace
}  // namespace tolvane
