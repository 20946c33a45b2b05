// The metafile processor's clip records: regions (in device pixels), logical
// rectangles intersected or excluded, offsets, a path made the clip, and
// the clip a restored state brings back. The device-context model keeps
// the clip in force; the items say how it changes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/zpMetafileProcessorRun.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpRegion.h"

namespace tolvane::metaproc {

namespace {

// Path coordinates are clamped to this far outside the picture before they
// are turned into a clip region (device pixels).
constexpr int kClipMargin = 16;
constexpr int kMaxClipSide = 1 << 15;

}  // namespace

void TzpMetafileRun::AddClip(std::vector<TzpIntRect> rects, std::uint32_t mode, bool reset,
                             const TzpFineClip* fine) {
    auto clip = std::make_unique<TzpClipItem>();
    clip->Brush = PageBrush();
    clip->Pen = PagePen();
    clip->Reset = reset;
    clip->Mode = static_cast<int>(mode);
    clip->Rects = std::move(rects);
    if (fine) {
        // Page pixels are device pixels scaled and moved: the same in fine units.
        const TzpAffine m = DeviceToPage();
        const double s = fine->Scale;
        clip->FineScale = s;
        clip->FineRects.reserve(fine->Region.size());
        for (const TzpRect& r : fine->Region)
            clip->FineRects.push_back({RoundToInt32(r.left * m.m11 + m.dx * s), RoundToInt32(r.top * m.m22 + m.dy * s),
                                       RoundToInt32(r.right * m.m11 + m.dx * s),
                                       RoundToInt32(r.bottom * m.m22 + m.dy * s)});
    }
    Add(std::move(clip));
}

void TzpMetafileRun::EmitWholeClip() {
    AddClip({}, RGN_COPY, true);
    const TzpDCState& s = FModel.State();
    if (!s.HasClip) return;
    std::vector<TzpIntRect> rects;
    rects.reserve(s.Clip.size());
    for (const TzpRect& rect : s.Clip) rects.push_back(DeviceRectToPage(rect));
    AddClip(std::move(rects), RGN_AND, false);
}

void TzpMetafileRun::SelectClipRegion(const TzpEmrClipRegion& clip) {
    const std::optional<TzpFineClip> fine = std::exchange(FPendingFineClip, std::nullopt);
    const std::uint32_t mode = clip.Mode;
    if (mode < RGN_AND || mode > RGN_COPY) return;
    if (!clip.Region) {
        // Only a copy may come without a region: back to the whole page.
        if (mode != RGN_COPY) return;
        FModel.SelectClipRegion(nullptr, RGN_COPY);
        AddClip({}, RGN_COPY, true);
        return;
    }
    const TzpRegion& region = *clip.Region;
    FModel.SelectClipRegion(&region, mode);
    // One item with every rectangle: a second one of the bounding box would
    // widen a replacing clip to that box.
    std::vector<TzpIntRect> rects;
    rects.reserve(region.size());
    for (const TzpRect& rect : region) {
        if (!rect.IsEmpty()) rects.push_back(DeviceRectToPage(rect));
    }
    AddClip(std::move(rects), mode, false, fine ? &*fine : nullptr);
}

void TzpMetafileRun::IntersectClipRect(const TzpRect& rect) {
    FModel.IntersectClipRect(rect);
    const TzpBoundsD d = MapRectBounds(FModel.LogicalToDeviceAffine(), rect.left, rect.top, rect.right, rect.bottom);
    const TzpRect device{RoundToInt32(d.left), RoundToInt32(d.top), RoundToInt32(d.right), RoundToInt32(d.bottom)};
    AddClip({DeviceRectToPage(device)}, RGN_AND, false);
}

void TzpMetafileRun::ExcludeClipRect(const TzpRect& rect) {
    const TzpBoundsD d = MapRectBounds(FModel.LogicalToDeviceAffine(), rect.left, rect.top, rect.right, rect.bottom);
    const TzpRegion excluded{{RoundToInt32(d.left), RoundToInt32(d.top), RoundToInt32(d.right), RoundToInt32(d.bottom)}};
    FModel.SelectClipRegion(&excluded, RGN_DIFF);
    EmitWholeClip();
}

void TzpMetafileRun::OffsetClipRgn(TzpPoint offset) {
    const TzpDCState& s = FModel.State();
    if (!s.HasClip) return;
    double dx, dy;
    FModel.LogicalToDeviceAffine().MapVector(offset.x, offset.y, dx, dy);
    const std::int32_t ox = RoundToInt32(dx), oy = RoundToInt32(dy);
    TzpRegion moved = s.Clip;
    for (TzpRect& rect : moved) {
        rect.left = RoundToInt32(static_cast<double>(rect.left) + ox);
        rect.right = RoundToInt32(static_cast<double>(rect.right) + ox);
        rect.top = RoundToInt32(static_cast<double>(rect.top) + oy);
        rect.bottom = RoundToInt32(static_cast<double>(rect.bottom) + oy);
    }
    FModel.SelectClipRegion(&moved, RGN_COPY);
    EmitWholeClip();
}

void TzpMetafileRun::ClipToPath(std::uint32_t mode) {
    if (mode < RGN_AND || mode > RGN_COPY) return;
    // The figures in device pixels, clamped near the picture, as a region.
    // Vertices are rounded to whole pixels and the region takes the pixels
    // whose top-left corners the figures cover (a pixel centre half a pixel
    // further on).
    const TzpAffine toDevice = DeviceToPage().Inverted();
    const int w = std::clamp(FWidth, 0, kMaxClipSide), h = std::clamp(FHeight, 0, kMaxClipSide);
    const TzpRect limit{-kClipMargin, -kClipMargin, w + kClipMargin, h + kClipMargin};
    std::vector<TzpOutline> outlines;
    outlines.reserve(FPath.size());
    for (const TzpFigure& f : FPath) {
        if (f.Points.size() < 3) continue;
        TzpOutline& outline = outlines.emplace_back();
        outline.reserve(f.Points.size());
        for (const TzpPointD& p : f.Points) {
            double x, y;
            toDevice.Map(p.X, p.Y, x, y);
            const auto pixel = [](double v, int high) {
                return static_cast<double>(std::lround(std::clamp(v, -double(kClipMargin), double(high + kClipMargin)))) + 0.5;
            };
            outline.push_back({pixel(x, w), pixel(y, h)});
        }
    }
    const bool evenOdd = FModel.State().PolyFillMode == ALTERNATE;
    const TzpRegion combined = PolygonsToRegion(outlines, evenOdd, limit);
    TzpRegion region;
    std::vector<TzpIntRect> rects;
    for (const TzpRect& rect : combined) {
        if (region.size() >= kMaxRegionRects) break;
        region.push_back(rect);
        rects.push_back(DeviceRectToPage(rect));
    }
    FModel.SelectClipRegion(&region, mode);
    AddClip(std::move(rects), mode, false);
}

}  // namespace tolvane::metaproc
