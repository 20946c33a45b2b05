// The device-context base: setters that report only changes, stock objects,
// saved states, mapping modes and the world transform, clip combination, and
// the region operations under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/gdi/zpMemoryDC.h"
#include "platform/gdi/zpRegion.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane {
namespace {

// Counts the hooks the base class calls.
class TzpHookDC final : public TzpDeviceContext {
public:
    TzpHookDC() : TzpDeviceContext({200, 100}, 96, 96) {}
    TzpDCKind Kind() const override { return TzpDCKind::dkMemory; }
    std::vector<std::string> Calls;

    void LineTo(TzpPoint) override {}
    void Polyline(std::span<const TzpPoint>) override {}
    void PolylineTo(std::span<const TzpPoint>) override {}
    void Polygon(std::span<const TzpPoint>) override {}
    void PolyPolygon(std::span<const TzpPoint>, std::span<const std::uint32_t>) override {}
    void PolyPolyline(std::span<const TzpPoint>, std::span<const std::uint32_t>) override {}
    void PolyBezier(std::span<const TzpPoint>) override {}
    void PolyBezierTo(std::span<const TzpPoint>) override {}
    void Rectangle(const TzpRect&) override {}
    void RoundRect(const TzpRect&, TzpSize) override {}
    void Ellipse(const TzpRect&) override {}
    void Arc(const TzpRect&, TzpPoint, TzpPoint) override {}
    void Chord(const TzpRect&, TzpPoint, TzpPoint) override {}
    void Pie(const TzpRect&, TzpPoint, TzpPoint) override {}
    void ExtTextOut(TzpPoint, std::uint32_t, const TzpRect*, std::u16string_view, std::span<const std::int32_t>) override {}
    void StretchDIBits(const TzpRect&, const TzpRect&, const TzpDib&, std::uint32_t) override {}
    void FillRect(const TzpRect&, const TzpLogBrush&) override {}
    void GdiComment(std::span<const std::uint8_t>) override {}

protected:
    void StateChanged(TzpStateItem item) override { Calls.push_back("changed" + std::to_string(static_cast<int>(item))); }
    void Saved() override { Calls.push_back("saved"); }
    void Restored(int level) override { Calls.push_back("restored" + std::to_string(level)); }
    void WorldTransformModified(const TzpXForm&, std::uint32_t mode) override {
        Calls.push_back("modified" + std::to_string(mode));
    }
    void ClipRegionSelected(const TzpRegion*, std::uint32_t mode) override { Calls.push_back("region" + std::to_string(mode)); }
    void ClipRectIntersected(const TzpRect&) override { Calls.push_back("rect"); }
};

TEST(DeviceContext, SettersReportOnlyChanges) {
    TzpHookDC dc;
    dc.SetPen(TzpLogPen{});                  // the initial value
    dc.SetBrush(TzpLogBrush{});
    dc.SetTextColor(0);
    dc.SelectStockObject(BLACK_PEN);         // equals the initial pen
    dc.SelectStockObject(WHITE_BRUSH);
    EXPECT_TRUE(dc.Calls.empty());
    dc.SetTextColor(RGBColor(1, 2, 3));
    dc.SetTextColor(RGBColor(1, 2, 3));
    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectStockObject(NULL_BRUSH);
    dc.SetMiterLimit(4);
    dc.SetMiterLimit(4);
    dc.MoveTo({3, 4});
    dc.MoveTo({3, 4});
    EXPECT_EQ(dc.Calls.size(), 4u);
    EXPECT_TRUE(dc.State().Brush.IsNull());
    EXPECT_EQ(dc.State().TextColor, RGBColor(1, 2, 3));
    EXPECT_EQ(dc.State().CurrentPosition, (TzpPoint{3, 4}));
    // Stock values.
    EXPECT_EQ(StockBrush(LTGRAY_BRUSH).Color, RGBColor(192, 192, 192));
    EXPECT_EQ(StockPen(WHITE_PEN).Color, RGBColor(255, 255, 255));
    EXPECT_EQ(FindStockPen({PS_NULL, 5, RGBColor(9, 9, 9), {}}), NULL_PEN);
    EXPECT_EQ(FindStockBrush({BS_SOLID, RGBColor(128, 128, 128), 0}), GRAY_BRUSH);
    EXPECT_FALSE(FindStockBrush({BS_SOLID, RGBColor(1, 1, 1), 0}));
}

TEST(DeviceContext, SaveAndRestoreFollowTheSystemsLevels) {
    TzpHookDC dc;
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetTextColor(1);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetTextColor(2);
    EXPECT_EQ(dc.SaveDC(), 3);
    dc.SetTextColor(3);
    dc.Calls.clear();
    dc.RestoreDC(0);   // not a level
    dc.RestoreDC(4);   // never saved
    dc.RestoreDC(-4);  // deeper than saved
    EXPECT_TRUE(dc.Calls.empty());
    EXPECT_EQ(dc.State().TextColor, 3u);
    dc.RestoreDC(2);  // the state the second save kept; saves 2 and 3 are gone
    EXPECT_EQ(dc.State().TextColor, 1u);
    EXPECT_EQ(dc.SaveDepth(), 1);
    EXPECT_EQ(dc.Calls, (std::vector<std::string>{"restored-2"}));
    dc.RestoreDC(-1);
    EXPECT_EQ(dc.State().TextColor, 0u);
    EXPECT_EQ(dc.SaveDepth(), 0);
    // Saves stop at the limit.
    for (int i = 0; i < TzpDeviceContext::kMaxSaveDepth; ++i) ASSERT_EQ(dc.SaveDC(), i + 1);
    EXPECT_EQ(dc.SaveDC(), 0);
    EXPECT_EQ(dc.SaveDepth(), TzpDeviceContext::kMaxSaveDepth);
}

struct TzpMappingCase {
    const char* name;
    std::uint32_t mode;
    TzpPoint logical;
    double x, y;  // device
};

TEST(DeviceContext, MappingModes) {
    // 96 dpi, window origin (10, 20), viewport origin (5, 7).
    const TzpMappingCase cases[] = {
        {"text", MM_TEXT, {110, 120}, 105, 107},
        {"lometric", MM_LOMETRIC, {264, 274}, 5 + 96.0, 7 - 96.0},      // 25.4 mm
        {"himetric", MM_HIMETRIC, {2550, 2560}, 5 + 96.0, 7 - 96.0},
        {"loenglish", MM_LOENGLISH, {110, 120}, 5 + 96.0, 7 - 96.0},    // 1 inch
        {"hienglish", MM_HIENGLISH, {1010, 1020}, 5 + 96.0, 7 - 96.0},
        {"twips", MM_TWIPS, {1450, 1460}, 5 + 96.0, 7 - 96.0},
    };
    for (const TzpMappingCase& c : cases) {
        TzpMemoryDC dc({100, 100}, 96, 96);
        dc.SetMapMode(c.mode);
        dc.SetWindowOrg({10, 20});
        dc.SetViewportOrg({5, 7});
        double x, y;
        dc.LogicalToDevice(c.logical.x, c.logical.y, x, y);
        EXPECT_NEAR(x, c.x, 1e-9) << c.name;
        EXPECT_NEAR(y, c.y, 1e-9) << c.name;
    }
    // A metric mode follows the device's resolution.
    TzpMemoryDC print({100, 100}, 300, 600);
    print.SetMapMode(MM_LOENGLISH);
    double x, y;
    print.LogicalToDevice(100, 100, x, y);
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, -600);
}

TEST(DeviceContext, IsotropicAndAnisotropicExtents) {
    TzpMemoryDC dc({100, 100});
    dc.SetWindowExt({10, 10});  // ignored outside the two modes
    EXPECT_EQ(dc.State().WindowExt, (TzpSize{1, 1}));
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt({1000, 500});
    dc.SetViewportExt({100, -100});
    dc.SetWindowExt({0, 5});  // a zero extent is refused
    dc.SetWindowOrg({100, 100});
    dc.SetViewportOrg({10, 200});
    double x, y;
    dc.LogicalToDevice(600, 350, x, y);
    EXPECT_DOUBLE_EQ(x, 10 + 500 * 0.1);
    EXPECT_DOUBLE_EQ(y, 200 - 250 * 0.2);
    // Isotropic: the smaller scale on both axes, signs kept.
    dc.SetMapMode(MM_ISOTROPIC);
    dc.SetWindowExt({1000, 500});
    dc.SetViewportExt({100, -100});
    dc.LogicalToDevice(600, 350, x, y);
    EXPECT_DOUBLE_EQ(x, 10 + 500 * 0.1);
    EXPECT_DOUBLE_EQ(y, 200 - 250 * 0.1);
    // Anisotropic after a metric mode keeps that mode's extents.
    TzpMemoryDC metric({100, 100});
    metric.SetMapMode(MM_LOMETRIC);
    metric.SetMapMode(MM_ANISOTROPIC);
    metric.LogicalToDevice(254, 254, x, y);
    EXPECT_DOUBLE_EQ(x, 96);
    EXPECT_DOUBLE_EQ(y, -96);
    // Back to text: 1:1 again.
    metric.SetMapMode(MM_TEXT);
    metric.LogicalToDevice(254, 254, x, y);
    EXPECT_DOUBLE_EQ(x, 254);
}

TEST(DeviceContext, WorldTransformComesBeforeTheMapping) {
    TzpHookDC dc;
    const TzpXForm shift{1, 0, 0, 1, 10, 0};
    const TzpXForm twice{2, 0, 0, 2, 0, 0};
    dc.SetWorldTransform(shift);
    dc.ModifyWorldTransform(twice, MWT_RIGHTMULTIPLY);  // shift, then scale
    double x, y;
    dc.LogicalToDevice(1, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 22);
    EXPECT_DOUBLE_EQ(y, 2);
    dc.ModifyWorldTransform(shift, MWT_LEFTMULTIPLY);  // another shift first
    dc.LogicalToDevice(1, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 42);
    dc.ModifyWorldTransform(twice, MWT_SET);
    dc.LogicalToDevice(1, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 2);
    dc.ModifyWorldTransform(twice, 99);  // not a mode
    dc.ModifyWorldTransform(shift, MWT_IDENTITY);
    dc.ModifyWorldTransform(shift, MWT_IDENTITY);  // already the identity: no call
    EXPECT_EQ(dc.State().World, TzpXForm{});
    EXPECT_EQ(dc.Calls, (std::vector<std::string>{"changed16", "modified3", "modified2", "modified4", "modified1"}));
    // Then the mapping: a window origin moves the result.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt({2, 2});
    dc.SetWorldTransform(shift);
    const TzpXForm all = dc.LogicalToDeviceTransform();
    EXPECT_EQ(all, (TzpXForm{0.5f, 0, 0, 0.5f, 5, 0}));
}

TEST(DeviceContext, ClipCombination) {
    const TzpRegion a{{0, 0, 40, 40}};
    const TzpRegion b{{20, 20, 60, 60}};
    struct TzpCase {
        const char* name;
        bool startClipped;
        std::uint32_t mode;
        TzpRegion expected;
    };
    const TzpCase cases[] = {
        {"and", true, RGN_AND, {{20, 20, 40, 40}}},
        {"or", true, RGN_OR, {{0, 0, 40, 20}, {0, 20, 60, 40}, {20, 40, 60, 60}}},
        {"xor", true, RGN_XOR, {{0, 0, 40, 20}, {0, 20, 20, 40}, {40, 20, 60, 40}, {20, 40, 60, 60}}},
        {"diff", true, RGN_DIFF, {{0, 0, 40, 20}, {0, 20, 20, 40}}},
        {"copy", true, RGN_COPY, {{20, 20, 60, 60}}},
        {"and without clip", false, RGN_AND, {{20, 20, 60, 60}}},
        // Without a clip the whole surface (200 × 100) is the start.
        {"diff without clip", false, RGN_DIFF, {{0, 0, 200, 20}, {0, 20, 20, 60}, {60, 20, 200, 60}, {0, 60, 200, 100}}},
    };
    for (const TzpCase& c : cases) {
        TzpHookDC dc;
        if (c.startClipped) dc.SelectClipRegion(&a);
        dc.Calls.clear();
        dc.SelectClipRegion(&b, c.mode);
        EXPECT_TRUE(dc.State().HasClip) << c.name;
        EXPECT_EQ(dc.State().Clip, c.expected) << c.name;
        EXPECT_EQ(dc.Calls, (std::vector<std::string>{"region" + std::to_string(c.mode)})) << c.name;
        // The same again changes nothing: no call.
        if (c.mode == RGN_COPY || c.mode == RGN_AND) {
            dc.SelectClipRegion(&b, c.mode);
            EXPECT_EQ(dc.Calls.size(), 1u) << c.name;
        }
    }
    TzpHookDC dc;
    dc.SelectClipRegion(&b, RGN_OR);       // everything already: still no clip
    dc.SelectClipRegion(nullptr, RGN_AND);  // no region: ignored
    EXPECT_FALSE(dc.State().HasClip);
    EXPECT_TRUE(dc.Calls.empty());
    dc.SelectClipRegion(&a);
    dc.SelectClipRegion(nullptr);
    EXPECT_FALSE(dc.State().HasClip);
    // Disjoint: nothing visible, which is not the same as no clip.
    const TzpRegion far{{100, 0, 120, 10}};
    dc.SelectClipRegion(&a);
    dc.SelectClipRegion(&far, RGN_AND);
    EXPECT_TRUE(dc.State().HasClip);
    EXPECT_TRUE(dc.State().Clip.empty());
}

TEST(DeviceContext, IntersectClipRectMapsToDeviceUnits) {
    TzpHookDC dc;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt({2, 2});  // half size
    dc.IntersectClipRect({10, 10, 101, 61});
    EXPECT_EQ(dc.State().Clip, (TzpRegion{{5, 5, 51, 31}}));  // 50.5 and 30.5 round up
    dc.IntersectClipRect({10, 10, 101, 61});  // no change, no call
    EXPECT_EQ(std::count(dc.Calls.begin(), dc.Calls.end(), "rect"), 1);
    // A rotation clips to the bounding box of the turned rectangle.
    TzpHookDC turned;
    const float c = std::cos(std::numbers::pi_v<float> / 4), s = std::sin(std::numbers::pi_v<float> / 4);
    turned.SetWorldTransform({c, s, -s, c, 100, 0});
    turned.IntersectClipRect({0, 0, 20, 20});
    EXPECT_EQ(turned.State().Clip, (TzpRegion{{86, 0, 114, 28}}));
}

TEST(Region, CanonicalFormAndLimits) {
    // Overlapping, touching, empty and reversed rectangles of one shape.
    const TzpRegion messy{{0, 0, 10, 10}, {5, 0, 20, 10}, {20, 0, 30, 10}, {3, 3, 3, 8}, {40, 10, 30, 0}};
    EXPECT_EQ(NormalizeRegion(messy), (TzpRegion{{0, 0, 30, 10}}));
    // Equal bands merge vertically.
    EXPECT_EQ(NormalizeRegion({{0, 0, 10, 5}, {0, 5, 10, 9}}), (TzpRegion{{0, 0, 10, 9}}));
    EXPECT_EQ(RegionBounds({{5, 6, 7, 8}, {1, 9, 2, 12}}), (TzpRect{1, 6, 7, 12}));
    EXPECT_TRUE(RegionIsEmpty({{3, 3, 3, 9}}));
    // A scan-line region of many rectangles combines in one pass; beyond the
    // limit a region becomes its bounding box.
    TzpRegion lines;
    for (int y = 0; y < 2000; ++y) lines.push_back({y % 7, y, 100 + y % 13, y + 1});
    const TzpRegion cut = CombineRegions(lines, {{50, 0, 60, 2000}}, RGN_DIFF);
    EXPECT_EQ(RegionBounds(cut), (TzpRect{0, 0, 112, 2000}));
    TzpRegion huge(kMaxRegionRects + 1, TzpRect{0, 0, 1, 1});
    huge.back() = {5, 5, 9, 9};
    EXPECT_EQ(NormalizeRegion(huge), (TzpRegion{{0, 0, 9, 9}}));
}

// Outlines taken together: a square with a square hole keeps its hole under
// the even-odd rule whichever way the inner square winds, and under the
// nonzero rule only when it winds the other way; two squares that overlap
// leave out the overlap under even-odd only. Pixels count by their centres.
TEST(Region, PolygonsFillAsTheRuleSays) {
    const TzpOutline outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const TzpOutline innerSame{{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    const TzpOutline innerOther{{2, 2}, {2, 8}, {8, 8}, {8, 2}};
    const TzpOutline overlapping{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const TzpRegion holed{{0, 0, 10, 2}, {0, 2, 2, 8}, {8, 2, 10, 8}, {0, 8, 10, 10}};
    const TzpRegion filled{{0, 0, 10, 10}};
    const TzpRegion unionOfTwo = CombineRegions(filled, {{5, 5, 15, 15}}, RGN_OR);
    const TzpRegion xorOfTwo = CombineRegions(filled, {{5, 5, 15, 15}}, RGN_XOR);
    struct TCase {
        const char* Name;
        std::vector<TzpOutline> Outlines;
        bool EvenOdd;
        TzpRegion Expected;
    };
    const TCase cases[] = {
        {"even-odd, hole winding the same way", {outer, innerSame}, true, holed},
        {"even-odd, hole winding the other way", {outer, innerOther}, true, holed},
        {"nonzero, hole winding the same way", {outer, innerSame}, false, filled},
        {"nonzero, hole winding the other way", {outer, innerOther}, false, holed},
        {"even-odd, overlapping squares", {outer, overlapping}, true, xorOfTwo},
        {"nonzero, overlapping squares", {outer, overlapping}, false, unionOfTwo},
        {"pixels whose centres are inside", {{{0.6, 0.4}, {3.4, 0.4}, {3.4, 2.6}, {0.6, 2.6}}}, false, {{1, 0, 3, 3}}},
        {"outlines of fewer than three points", {{{0, 0}, {10, 10}}, {{3, 3}}}, false, {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(PolygonsToRegion(c.Outlines, c.EvenOdd, {-100, -100, 100, 100}), c.Expected) << c.Name;
    // The limit cuts the region.
    EXPECT_EQ(PolygonsToRegion(std::vector<TzpOutline>{outer}, false, {4, -100, 100, 6}), (TzpRegion{{4, 0, 10, 6}}));
}

TEST(DeviceContext, TextMeasuresWithTheEstimatorByDefault) {
    TzpMemoryDC dc;
    TzpLogFont font;
    font.Height = -20;
    dc.SetFont(font);
    EXPECT_EQ(dc.GetTextExtent(u"abcd"), (TzpSize{40, 22}));  // half an em each; ascent 18 + descent 4
    const TzpTextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(m.Ascent, 18);
    EXPECT_EQ(m.Descent, 4);
    EXPECT_EQ(m.InternalLeading, 2);
    // A measurer of our own is asked instead.
    class TzpFixed final : public TzpTextMeasurer {
    public:
        std::vector<double> Advances(const TzpLogFont&, std::u16string_view text) const override {
            return std::vector<double>(text.size(), 7.5);
        }
        TzpTextMetrics Metrics(const TzpLogFont&) const override {
            TzpTextMetrics t;
            t.Height = 30;
            return t;
        }
    } fixed;
    dc.SetTextMeasurer(&fixed);
    EXPECT_EQ(dc.GetTextExtent(u"abcd"), (TzpSize{30, 30}));
}

}  // namespace
}  // namespace tolvane
