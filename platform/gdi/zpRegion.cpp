/*
 * Computes set operations on regions held as rectangle lists by sweeping horizontal bands. Both
 * operands are first prepared (empty rectangles dropped, sorted by top), and the distinct top and
 * bottom edges of all their rectangles cut the plane into bands. A scanner per operand gives the
 * merged spans covering each band, and CombineSpans combines the two span lists segment by segment
 * under the mode. Bands that touch vertically and have equal spans are joined before rectangles
 * are emitted. NormalizeRegion and ScaleRegion reuse the combination with an empty second operand.
 */
#include "platform/gdi/zpRegion.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/zpAffine.h"

namespace tolvane {

namespace {

using TzpSpan = std::pair<std::int32_t, std::int32_t>;  // [left, right)
using TzpSpans = std::vector<TzpSpan>;

// Non-empty rectangles, or the bounding box when there are too many.
std::vector<TzpRect> Prepared(const TzpRegion& region) {
    std::vector<TzpRect> out;
    out.reserve(std::min(region.size(), kMaxRegionRects));
    for (const TzpRect& r : region) {
        if (!r.IsEmpty()) out.push_back(r);
    }
    // The reserve does not cap the vector, so the filtered list can still exceed the limit; it
    // then becomes a single bounding rectangle.
    if (out.size() > kMaxRegionRects) out = {RegionBounds(out)};
    // TzpBandScanner admits rectangles strictly in order of top, so this sort is what lets it stop
    // at the first rectangle below the band.
    std::sort(out.begin(), out.end(), [](const TzpRect& x, const TzpRect& y) { return x.top < y.top; });
    return out;
}

// Sorted, merged spans of the rectangles that cover the band starting at y.
class TzpBandScanner {
public:
    explicit TzpBandScanner(const std::vector<TzpRect>& rects) : FRects(rects) {}

    // Calls must come with non-decreasing y: a rectangle enters once its top is reached and leaves
    // for good when its bottom is at or above y. Example: active rectangles spanning [0,10) and
    // [5,15) give sorted spans (0,10),(5,15), which merge into (0,15) because 5 <= 10; touching
    // spans such as (0,5),(5,8) merge too.
    TzpSpans SpansAt(std::int32_t y) {
        while (FNext < FRects.size() && FRects[FNext].top <= y) FActive.push_back(FRects[FNext++]);
        std::erase_if(FActive, [y](const TzpRect& r) { return r.bottom <= y; });
        TzpSpans spans;
        spans.reserve(FActive.size());
        for (const TzpRect& r : FActive) spans.emplace_back(r.left, r.right);
        std::sort(spans.begin(), spans.end());
        TzpSpans merged;
        for (const TzpSpan& s : spans) {
            if (!merged.empty() && s.first <= merged.back().second) {
                merged.back().second = std::max(merged.back().second, s.second);
            } else {
                merged.push_back(s);
            }
        }
        return merged;
    }

private:
    // Only a reference is held, so the rectangle vector must outlive the scanner; CombineRegions
    // keeps both vectors alive for the whole sweep.
    const std::vector<TzpRect>& FRects;
    std::size_t FNext = 0;
    std::vector<TzpRect> FActive;
};

bool Keep(bool inA, bool inB, std::uint32_t mode) {
    switch (mode) {
        case RGN_AND: return inA && inB;
        case RGN_OR: return inA || inB;
        case RGN_XOR: return inA != inB;
        case RGN_DIFF: return inA && !inB;
        default: return inA;
    }
}

// Walks the elementary segments between the end points of both span lists.
TzpSpans CombineSpans(const TzpSpans& a, const TzpSpans& b, std::uint32_t mode) {
    std::vector<std::int32_t> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const TzpSpan& s : a) xs.insert(xs.end(), {s.first, s.second});
    for (const TzpSpan& s : b) xs.insert(xs.end(), {s.first, s.second});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    TzpSpans out;
    std::size_t ia = 0;
    std::size_t ib = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        const std::int32_t x0 = xs[k];
        while (ia < a.size() && a[ia].second <= x0) ++ia;
        while (ib < b.size() && b[ib].second <= x0) ++ib;
        const bool inA = ia < a.size() && a[ia].first <= x0;
        const bool inB = ib < b.size() && b[ib].first <= x0;
        if (!Keep(inA, inB, mode)) continue;
        // A kept segment that starts where the last kept one ended extends it, so the output has
        // no touching spans.
        if (!out.empty() && out.back().second == x0) {
            out.back().second = xs[k + 1];
        } else {
            out.emplace_back(x0, xs[k + 1]);
        }
    }
    return out;
}

}  // namespace

// Empty rectangles are skipped so that they cannot stretch the bounds; with none left the default
// rectangle is returned.
TzpRect RegionBounds(const TzpRegion& region) {
    TzpRect bounds;
    bool first = true;
    for (const TzpRect& r : region) {
        if (r.IsEmpty()) continue;
        if (first) {
            bounds = r;
            first = false;
            continue;
        }
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

// An empty list counts as empty, as does a list of only empty rectangles.
bool RegionIsEmpty(const TzpRegion& region) {
    return std::all_of(region.begin(), region.end(), [](const TzpRect& r) { return r.IsEmpty(); });
}

TzpRegion CombineRegions(const TzpRegion& a, const TzpRegion& b, std::uint32_t mode) {
    // RGN_COPY ignores a entirely.
    if (mode == RGN_COPY) return NormalizeRegion(b);
    const std::vector<TzpRect> ra = Prepared(a);
    // For any mode outside the four set operations b is not read, so Keep returns inA everywhere
    // and the result is a in canonical form.
    const std::vector<TzpRect> rb = mode == RGN_AND || mode == RGN_OR || mode == RGN_XOR || mode == RGN_DIFF
                                        ? Prepared(b)
                                        : std::vector<TzpRect>{};
    std::vector<std::int32_t> ys;
    ys.reserve(2 * (ra.size() + rb.size()));
    for (const TzpRect& r : ra) ys.insert(ys.end(), {r.top, r.bottom});
    for (const TzpRect& r : rb) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    TzpBandScanner scanA(ra);
    TzpBandScanner scanB(rb);
    struct TzpBand {
        std::int32_t top, bottom;
        TzpSpans spans;
    };
    std::vector<TzpBand> bands;
    // Rectangle coverage is constant inside each band [ys[i], ys[i+1]), so spans sampled at its
    // top describe all of it; the increasing ys meet the scanners' ordering rule.
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        TzpSpans spans = CombineSpans(scanA.SpansAt(ys[i]), scanB.SpansAt(ys[i]), mode);
        if (spans.empty()) continue;
        // Joining requires the previous band to end exactly at this top; an empty band skipped in
        // between breaks the adjacency.
        if (!bands.empty() && bands.back().bottom == ys[i] && bands.back().spans == spans) {
            bands.back().bottom = ys[i + 1];
        } else {
            bands.push_back({ys[i], ys[i + 1], std::move(spans)});
        }
    }
    TzpRegion out;
    for (const TzpBand& band : bands) {
        for (const TzpSpan& s : band.spans) out.push_back({s.first, band.top, s.second, band.bottom});
    }
    if (out.size() > kMaxRegionRects) return {RegionBounds(out)};
    return out;
}

// Combining with an empty region under RGN_OR merges the region's overlaps with itself.
TzpRegion NormalizeRegion(const TzpRegion& region) { return CombineRegions(region, {}, RGN_OR); }

// Rounding can make rectangles overlap or collapse to zero width, which the normalisation then
// merges or drops.
TzpRegion ScaleRegion(const TzpRegion& region, double scale) {
    TzpRegion scaled;
    scaled.reserve(region.size());
    for (const TzpRect& r : region)
        scaled.push_back({RoundToInt32(r.left * scale), RoundToInt32(r.top * scale), RoundToInt32(r.right * scale),
                          RoundToInt32(r.bottom * scale)});
    return NormalizeRegion(scaled);
}

}  // namespace tolvane
