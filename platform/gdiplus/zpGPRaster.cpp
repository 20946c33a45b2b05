/*
 * Copies each figure's device points, in order, into an outline of the region code and hands all
 * outlines, with the fill rule and the limit, to PolygonsToRegion.
 */
#include "platform/gdiplus/zpGPRaster.h"

namespace tolvane {

TzpRegion RasterizeFigures(const std::vector<TGPFigure>& figures, bool evenOdd, const TzpRect& limit) {
    std::vector<TzpOutline> outlines;
    outlines.reserve(figures.size());
    for (const TGPFigure& f : figures) {
        TzpOutline& outline = outlines.emplace_back();
        outline.reserve(f.Points.size());
        for (const TGPDevPoint& p : f.Points) outline.push_back({p.x, p.y});
    }
    return PolygonsToRegion(outlines, evenOdd, limit);
}

}  // namespace tolvane
