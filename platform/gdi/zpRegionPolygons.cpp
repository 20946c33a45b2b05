// Outlines to a pixel region (zpRegion.h): a scan of the rows' centres,
// crossing the edges of every outline at once so that the fill rule sees
// how the outlines wind around each other.
#include <algorithm>
#include <cmath>

#include "platform/gdi/zpRegion.h"

namespace tolvane {

namespace {

// One non-horizontal outline edge, stored top to bottom whatever its drawn direction; the x at a
// row centre y is XAtTop + (y - YTop) * Slope.
struct TEdge {
    double YTop;     // smaller y
    double YBottom;  // larger y
    double XAtTop;
    double Slope;    // dx / dy
    int Winding;     // +1 downwards, -1 upwards
};

// Where an active edge crosses one row's centre line, with that edge's winding.
struct TCrossing {
    double X;
    int Winding;
};

using TSpans = std::vector<std::pair<int, int>>;  // [left, right) pixel columns

}  // namespace

TzpRegion PolygonsToRegion(std::span<const TzpOutline> outlines, bool evenOdd, const TzpRect& limit) {
    std::vector<TEdge> edges;
    // The bounds cover every vertex of each outline that is used, including the ends of horizontal
    // edges.
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const TzpOutline& p : outlines) {
        if (p.size() < 3) continue;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const TzpVertexD& a = p[i];
            const TzpVertexD& b = p[(i + 1) % p.size()];
            minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
            // A horizontal edge spans no y range, so no row centre crosses it.
            if (a.y == b.y) continue;
            TEdge e;
            if (a.y < b.y) {
                e = {a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y), 1};
            } else {
                e = {b.y, a.y, b.x, (a.x - b.x) / (a.y - b.y), -1};
            }
            edges.push_back(e);
        }
    }
    if (edges.empty() || limit.IsEmpty()) return {};

    // Rows whose centre y + 0.5 may be inside.
    const int rowFirst = static_cast<int>(std::clamp(std::ceil(minY - 0.5), static_cast<double>(limit.top),
                                                     static_cast<double>(limit.bottom)));
    // Example: minY 2.3 and maxY 5.5 give rows 2 to 4, whose centres 2.5 to 4.5 lie within; row
    // 5's centre 5.5 meets only edges whose bottom is at 5.5, which are dropped. Both ends are
    // clamped to the limit.
    const int rowEnd = static_cast<int>(std::clamp(std::ceil(maxY - 0.5), static_cast<double>(limit.top),
                                                   static_cast<double>(limit.bottom)));
    if (rowFirst >= rowEnd) return {};

    const auto clampColumn = [&](double v) {
        return static_cast<int>(std::clamp(v, static_cast<double>(limit.left), static_cast<double>(limit.right)));
    };

    // A region too costly to scan exactly is its bounding box.
    if (static_cast<double>(rowEnd - rowFirst) * static_cast<double>(edges.size()) >
        static_cast<double>(kMaxRasterCrossings)) {
        // The box uses the same centre rule for columns as the rows do.
        const TzpRect box{clampColumn(std::ceil(minX - 0.5)), rowFirst, clampColumn(std::ceil(maxX - 0.5)), rowEnd};
        return box.IsEmpty() ? TzpRegion{} : TzpRegion{box};
    }

    // Edges sorted by top enter the active list in order as the rows move down.
    std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.YTop < b.YTop; });
    std::vector<const TEdge*> active;
    std::vector<TCrossing> crossings;
    std::size_t next = 0;
    TzpRegion out;
    TSpans previous, spans;
    int bandTop = rowFirst;
    const auto flush = [&](int bandBottom) {
        for (const auto& [l, r] : previous) out.push_back({l, bandTop, r, bandBottom});
    };
    for (int row = rowFirst; row < rowEnd; ++row) {
        const double y = row + 0.5;
        while (next < edges.size() && edges[next].YTop <= y) active.push_back(&edges[next++]);
        // Each edge is half-open [YTop, YBottom): at a centre lying exactly on a shared vertex the
        // edge ending there is dropped and the one starting there is added, so the vertex counts
        // once.
        std::erase_if(active, [y](const TEdge* e) { return e->YBottom <= y; });
        crossings.clear();
        for (const TEdge* e : active)
            if (e->YTop <= y) crossings.push_back({e->XAtTop + (y - e->YTop) * e->Slope, e->Winding});
        std::sort(crossings.begin(), crossings.end(), [](const TCrossing& a, const TCrossing& b) { return a.X < b.X; });
        spans.clear();
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            // Even-odd counts crossings; nonzero sums windings. Example under nonzero, scanning
            // left to right across nested outlines: windings -1,-1,+1,+1 sum to -1,-2,-1, inside
            // throughout; -1,+1,-1,+1 sum to -1,0,-1, leaving the middle a hole.
            winding += evenOdd ? 1 : crossings[i].Winding;
            const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!inside) continue;
            // Pixel x is inside when its centre x + 0.5 lies in [a, b).
            const int left = clampColumn(std::ceil(crossings[i].X - 0.5));
            const int right = clampColumn(std::ceil(crossings[i + 1].X - 0.5));
            // A span holding no pixel centre produces nothing.
            if (left >= right) continue;
            // Spans separated by crossings where the fill stays inside touch and are joined.
            if (!spans.empty() && spans.back().second >= left)
                spans.back().second = std::max(spans.back().second, right);
            else
                spans.emplace_back(left, right);
        }
        // Rows with identical spans accumulate into one band, which is written only when the spans
        // change; previous starts empty, so the first flush writes nothing.
        if (spans != previous) {
            flush(row);
            previous.swap(spans);
            bandTop = row;
        }
    }
    // Writes the band still open after the last row.
    flush(rowEnd);
    // Normalisation puts the result in canonical form and applies the rectangle limit of
    // CombineRegions.
    return NormalizeRegion(out);
}

}  // namespace tolvane
