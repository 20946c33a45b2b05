#include "engine/zpTextOutlines.h"

#include <cmath>
#include <numbers>

#include "platform/fonts/zpFontService.h"
#include "platform/gdi/zpAffine.h"
#include "platform/gdiplus/zpGPTextOutline.h"

namespace tolvane {

namespace {

// Fonts are sized this many times larger than the page shows them, so that
// whole-unit heights keep their fractions.
constexpr double kSizeScale = 16;

// The em height of the item's font, page pixels: a negative height is the
// em itself, a positive one the cell.
double EmHeight(const TzpTextItem& item) {
    const double height = item.Font.HeightF();
    if (height < 0) return -height;
    TzpLogFont font = item.Font.ToLogFont();
    font.Height = RoundToInt32(height * kSizeScale);
    return TzpFontService::Default().EmHeight(font) / kSizeScale;
}

}  // namespace

bool WritesOutlines(const TzpTextItem& item) {
    return item.Portable && (item.Portable->Family.empty() || item.Portable->Unmapped);
}

TGPGraphicsPath TextOutlines(const TzpTextItem& item, double baseline) {
    TGPGraphicsPath path(FillModeWinding);
    if (item.Lines.empty() || item.Lines.front().empty()) return path;
    const std::u16string& text = item.Lines.front();
    const double angle = item.Angle * std::numbers::pi / 180;
    const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline, y downwards
    const double em = EmHeight(item);
    if (!(em > 0) || !std::isfinite(em)) return path;
    // Glyph space: x along the baseline from its start, y towards the bottom of the glyphs.
    const TGPMatrix toPage(static_cast<float>(ux), static_cast<float>(uy), static_cast<float>(-uy),
                           static_cast<float>(ux), static_cast<float>(item.X - uy * baseline),
                           static_cast<float>(item.Y + ux * baseline));
    const auto face = TzpFontService::Default().Face(item.Font.Name(), item.Font.Bold(), item.Font.Italic());
    const TGPTextOutline line{text, item.GlyphIndices, item.Advances, 0, 0, false};
    AddTextOutlines(path, face, em, line, toPage);
    return path;
}

TzpPolyPolygonItem OutlinePolygons(const TGPGraphicsPath& outlines, const TzpTextItem& item, double tolerance) {
    TzpPolyPolygonItem polygons;
    polygons.Brush.SetColor(item.Font.Color());
    polygons.Brush.SetStyle(TBrushStyle::bsSolid);
    polygons.Pen.SetStyle(TPenStyle::psClear);
    polygons.EvenOdd = false;
    TGPGraphicsPath flat = outlines;
    if (flat.Flatten(nullptr, static_cast<float>(tolerance)) != Ok) return polygons;
    std::vector<int> counts;
    const std::vector<TGPPointF>& points = flat.Points();
    const std::vector<std::uint8_t>& types = flat.Types();
    for (std::size_t i = 0; i < points.size() && i < types.size(); ++i) {
        if ((types[i] & PathPointTypeTypeMask) == PathPointTypeStart || counts.empty()) counts.push_back(0);
        ++counts.back();
    }
    polygons.SetPolygons(counts);
    for (std::size_t i = 0; i < polygons.Points.size(); ++i) polygons.Points[i] = {points[i].X, points[i].Y};
    return polygons;
}

}  // namespace tolvane
