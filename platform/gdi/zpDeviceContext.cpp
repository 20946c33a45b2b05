/*
 * Keeps the drawing state shared by every kind of device context and maps logical coordinates to
 * device units through the world transform and then the mapping mode. Each setter stores a value
 * only when it differs and then calls a virtual hook, so subclasses react to real changes only.
 * SaveDC and RestoreDC keep a bounded stack of whole state copies. Clips are combined in device
 * units and can carry a finer copy for high-resolution output. The free functions compute from a
 * bare TzpDCState, so they work without a context. The default AlphaBlend flattens the picture
 * over white and hands it to StretchDIBits.
 */
#include "platform/gdi/zpDeviceContext.h"

#include <cmath>
#include <utility>

#include <QImage>
#include <QPainter>

#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpRegion.h"
#include "platform/gdi/zpStockObjects.h"
#include "platform/vcl/zpBmpCodec.h"

namespace tolvane {

namespace {

// Logical units per inch of the fixed metric mapping modes (0: not one of them).
double UnitsPerInch(std::uint32_t mode) {
    // Example: an MM_LOMETRIC unit is 0.1 mm, so 254 of them make an inch.
    switch (mode) {
        case MM_LOMETRIC: return 254;
        case MM_HIMETRIC: return 2540;
        case MM_LOENGLISH: return 100;
        case MM_HIENGLISH: return 1000;
        case MM_TWIPS: return 1440;
        default: return 0;
    }
}

// Writes and returns true only when the value differs. The setters use the result so their hooks
// never fire on a no-op call, and each field type needs operator==.
template <typename T>
bool Assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

// Fixed metric modes scale by dpi over units per inch, with y negated so logical y grows upwards.
// Example: MM_LOMETRIC at 96 dpi gives sx ≈ 0.378, sy ≈ -0.378. The two extent modes use the
// viewport to window ratio, while MM_TEXT, and zero window extents, keep 1:1.
TzpAffine MappingTransform(const TzpDCState& state, double dpiX, double dpiY) {
    double sx = 1;
    double sy = 1;
    if (const double upi = UnitsPerInch(state.MapMode); upi > 0) {
        sx = dpiX / upi;
        sy = -dpiY / upi;
    } else if (state.MapMode == MM_ISOTROPIC || state.MapMode == MM_ANISOTROPIC) {
        if (state.WindowExt.cx != 0 && state.WindowExt.cy != 0) {
            sx = static_cast<double>(state.ViewportExt.cx) / state.WindowExt.cx;
            sy = static_cast<double>(state.ViewportExt.cy) / state.WindowExt.cy;
        }
        if (state.MapMode == MM_ISOTROPIC && dpiX > 0 && dpiY > 0) {
            // Equal physical units on both axes: the smaller scale wins, signs kept.
            const double physical = std::fmin(std::fabs(sx) / dpiX, std::fabs(sy) / dpiY);
            sx = std::copysign(physical * dpiX, sx);
            sy = std::copysign(physical * dpiY, sy);
        }
    }
    // The translation puts WindowOrg at ViewportOrg: device = ViewportOrg + (page - WindowOrg) *
    // scale.
    return {sx, 0, 0, sy, state.ViewportOrg.x - state.WindowOrg.x * sx, state.ViewportOrg.y - state.WindowOrg.y * sy};
}

TzpAffine LogicalToDeviceAffine(const TzpDCState& state, double dpiX, double dpiY) {
    return Multiply(TzpAffine::FromXForm(state.World), MappingTransform(state, dpiX, dpiY));
}

void TzpDeviceContext::SetPen(const TzpLogPen& pen) {
    if (Assign(FState.Pen, pen)) StateChanged(TzpStateItem::Pen);
}

void TzpDeviceContext::SetBrush(const TzpLogBrush& brush) {
    if (Assign(FState.Brush, brush)) StateChanged(TzpStateItem::Brush);
}

void TzpDeviceContext::SetFont(const TzpLogFont& font) {
    if (Assign(FState.Font, font)) StateChanged(TzpStateItem::Font);
}

// StockObjectKind decides which setter applies; handles of any other kind fall to the default and
// change nothing.
void TzpDeviceContext::SelectStockObject(TzpStockObject object) {
    switch (StockObjectKind(object)) {
        case TzpStockKind::Pen: SetPen(StockPen(object)); break;
        case TzpStockKind::Brush: SetBrush(StockBrush(object)); break;
        case TzpStockKind::Font: SetFont(StockFont()); break;
        default: break;
    }
}

void TzpDeviceContext::SetTextColor(TColorRef color) {
    if (Assign(FState.TextColor, color)) StateChanged(TzpStateItem::TextColor);
}

void TzpDeviceContext::SetBkColor(TColorRef color) {
    if (Assign(FState.BkColor, color)) StateChanged(TzpStateItem::BkColor);
}

void TzpDeviceContext::SetBkMode(std::uint32_t mode) {
    if (Assign(FState.BkMode, mode)) StateChanged(TzpStateItem::BkMode);
}

void TzpDeviceContext::SetTextAlign(std::uint32_t align) {
    if (Assign(FState.TextAlign, align)) StateChanged(TzpStateItem::TextAlign);
}

void TzpDeviceContext::SetPolyFillMode(std::uint32_t mode) {
    if (Assign(FState.PolyFillMode, mode)) StateChanged(TzpStateItem::PolyFillMode);
}

void TzpDeviceContext::SetROP2(std::uint32_t rop2) {
    if (Assign(FState.ROP2, rop2)) StateChanged(TzpStateItem::ROP2);
}

void TzpDeviceContext::SetStretchBltMode(std::uint32_t mode) {
    if (Assign(FState.StretchMode, mode)) StateChanged(TzpStateItem::StretchMode);
}

void TzpDeviceContext::SetMiterLimit(float limit) {
    if (Assign(FState.MiterLimit, limit)) StateChanged(TzpStateItem::MiterLimit);
}

// MM_ISOTROPIC starts at 254 window units per inch, like MM_LOMETRIC. The viewport extent is the
// dpi with y negated. Example: MM_HIENGLISH at 96 dpi stores (1000, 1000) and (96, -96).
// MappingTransform ignores extents for the fixed modes; they are stored so that a later
// MM_ANISOTROPIC, which keeps extents, continues at the same scale.
void ApplyMapMode(TzpDCState& state, std::uint32_t mode, int dpiX, int dpiY) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    state.MapMode = mode;
    if (mode == MM_TEXT) {
        state.WindowExt = {1, 1};
        state.ViewportExt = {1, 1};
    } else if (mode != MM_ANISOTROPIC) {
        // The extents of the mode's scale, kept if MM_ANISOTROPIC follows.
        const auto upi = static_cast<std::int32_t>(mode == MM_ISOTROPIC ? 254 : UnitsPerInch(mode));
        state.WindowExt = {upi, upi};
        state.ViewportExt = {dpiX, -dpiY};
    }
}

void TzpDeviceContext::SetMapMode(std::uint32_t mode) {
    // Re-selecting the current mode returns here, so it does not reset extents the caller has
    // changed.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC || mode == FState.MapMode) return;
    ApplyMapMode(FState, mode, FDpiX, FDpiY);
    StateChanged(TzpStateItem::MapMode);
}

void TzpDeviceContext::SetWindowOrg(TzpPoint origin) {
    if (Assign(FState.WindowOrg, origin)) StateChanged(TzpStateItem::WindowOrg);
}

void TzpDeviceContext::SetWindowExt(TzpSize extent) {
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return;
    // A zero extent component would give a zero or undefined scale, so the call is dropped.
    if (extent.cx == 0 || extent.cy == 0) return;
    if (Assign(FState.WindowExt, extent)) StateChanged(TzpStateItem::WindowExt);
}

void TzpDeviceContext::SetViewportOrg(TzpPoint origin) {
    if (Assign(FState.ViewportOrg, origin)) StateChanged(TzpStateItem::ViewportOrg);
}

void TzpDeviceContext::SetViewportExt(TzpSize extent) {
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return;
    if (extent.cx == 0 || extent.cy == 0) return;
    if (Assign(FState.ViewportExt, extent)) StateChanged(TzpStateItem::ViewportExt);
}

void TzpDeviceContext::SetWorldTransform(const TzpXForm& xform) {
    if (Assign(FState.World, xform)) StateChanged(TzpStateItem::World);
}

void TzpDeviceContext::ModifyWorldTransform(const TzpXForm& xform, std::uint32_t mode) {
    TzpXForm world;
    switch (mode) {
        case MWT_IDENTITY: world = TzpXForm{}; break;
        // The hook below receives the caller's xform and mode rather than the product. It runs
        // only when the resulting world transform differs.
        case MWT_LEFTMULTIPLY: world = Multiply(xform, FState.World); break;
        case MWT_RIGHTMULTIPLY: world = Multiply(FState.World, xform); break;
        case MWT_SET: world = xform; break;
        default: return;
    }
    if (Assign(FState.World, world)) WorldTransformModified(xform, mode);
}

void TzpDeviceContext::MoveTo(TzpPoint point) {
    if (Assign(FState.CurrentPosition, point)) StateChanged(TzpStateItem::CurrentPosition);
}

int TzpDeviceContext::SaveDC() {
    // The cap keeps the stack at kMaxSaveDepth states at most.
    if (FSaved.size() >= static_cast<std::size_t>(kMaxSaveDepth)) return 0;
    FSaved.push_back(FState);
    Saved();
    return static_cast<int>(FSaved.size());
}

void TzpDeviceContext::RestoreDC(int level) {
    const int depth = static_cast<int>(FSaved.size());
    // Example at depth 3: level -1 gives target 3, and level 2 gives target 2, which restores
    // FSaved[1] and drops saves 2 and 3. Restored then receives 2 - 1 - 3 = -2.
    const int target = level > 0 ? level : depth + 1 + level;  // the save that returned this number
    if (level == 0 || target < 1 || target > depth) return;
    // The moved-from entry is discarded by the resize, together with every save above it.
    FState = std::move(FSaved[static_cast<std::size_t>(target - 1)]);
    FSaved.resize(static_cast<std::size_t>(target - 1));
    Restored(target - 1 - depth);
}

bool TzpDeviceContext::ReplaceClip(bool hasClip, TzpRegion clip) {
    // The fine clip is dropped on every call, even when the coarse clip stays the same.
    // SelectClipRegionFine attaches it again afterwards.
    FState.FineClip.reset();
    FState.FineScale = 1;
    if (hasClip == FState.HasClip && clip == FState.Clip) return false;
    FState.HasClip = hasClip;
    FState.Clip = std::move(clip);
    return true;
}

void TzpDeviceContext::SelectClipRegion(const TzpRegion* region, std::uint32_t mode) {
    bool changed = false;
    if (region == nullptr) {
        if (mode != RGN_COPY) return;
        changed = ReplaceClip(false, {});
    } else if (mode == RGN_COPY || (mode == RGN_AND && !FState.HasClip)) {
        // Without a clip, intersecting with everything yields the region itself, so RGN_AND acts
        // as RGN_COPY.
        changed = ReplaceClip(true, NormalizeRegion(*region));
    } else if (mode == RGN_OR && !FState.HasClip) {
        return;  // already everything
    } else if (mode == RGN_AND || mode == RGN_OR || mode == RGN_XOR || mode == RGN_DIFF) {
        // Without a clip the visible area is the whole device rectangle, which RGN_XOR and
        // RGN_DIFF combine with.
        const TzpRegion current = FState.HasClip ? FState.Clip : TzpRegion{DeviceRect()};
        changed = ReplaceClip(true, CombineRegions(current, *region, mode));
    } else {
        return;
    }
    // The hook receives the caller's region as given, not the normalized or combined result.
    if (changed) ClipRegionSelected(region, mode);
}

void TzpDeviceContext::SelectClipRegionFine(const TzpRegion& region, std::shared_ptr<const TzpRegion> fine,
                                            double scale) {
    SelectClipRegion(&region, RGN_COPY);
    // A null fine region, or a scale that is not above 1 (including NaN, through the negated
    // test), leaves only the coarse clip installed by the call above.
    if (!fine || !(scale > 1)) return;
    FState.FineClip = std::move(fine);
    FState.FineScale = scale;
}

void TzpDeviceContext::IntersectClipRect(const TzpRect& rect) {
    // The corners go through the current logical to device mapping; the bounding box is rounded to
    // whole device units.
    const TzpBoundsD d = MapRectBounds(LogicalToDeviceAffine(), rect.left, rect.top, rect.right, rect.bottom);
    const TzpRegion mapped{{RoundToInt32(d.left), RoundToInt32(d.top), RoundToInt32(d.right), RoundToInt32(d.bottom)}};
    const bool changed = FState.HasClip ? ReplaceClip(true, CombineRegions(FState.Clip, mapped, RGN_AND))
                                        : ReplaceClip(true, NormalizeRegion(mapped));
    if (changed) ClipRectIntersected(rect);
}

const TzpTextMeasurer& TzpDeviceContext::TextMeasurer() const {
    // A single estimating measurer, a function-local static, serves every context that has no
    // measurer set.
    static const TzpEstimatingTextMeasurer estimating;
    return FMeasurer != nullptr ? *FMeasurer : estimating;
}

TzpSize TzpDeviceContext::GetTextExtent(std::u16string_view text) {
    const TzpTextMeasurer& measurer = TextMeasurer();
    // The width is rounded to whole logical units; the height comes from the font's metrics.
    return {RoundToInt32(measurer.TextWidth(FState.Font, text)), measurer.Metrics(FState.Font).Height};
}

TzpTextMetrics TzpDeviceContext::GetTextMetrics() { return TextMeasurer().Metrics(FState.Font); }

void TzpDeviceContext::LogicalToDevice(double x, double y, double& dx, double& dy) const {
    LogicalToDeviceAffine().Map(x, y, dx, dy);
}

TzpAffine TzpDeviceContext::LogicalToDeviceAffine() const { return tolvane::LogicalToDeviceAffine(FState, FDpiX, FDpiY); }

TzpXForm TzpDeviceContext::LogicalToDeviceTransform() const { return LogicalToDeviceAffine().ToXForm(); }

void TzpDeviceContext::AlphaBlend(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap,
                                  std::uint8_t constantAlpha, TzpBlendMode mode) {
    (void)mode;
    TzpPoint origin;
    const QImage picture = PremultipliedDibToImage(bitmap, source, origin);
    // With constant alpha 0 nothing would show, so nothing is drawn.
    if (picture.isNull() || constantAlpha == 0) return;
    // The picture is painted at the constant opacity over opaque white, giving an RGB32 image with
    // no alpha left.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.setOpacity(constantAlpha / 255.0);
        painter.drawImage(0, 0, picture);
    }
    // The picked part of the source, now the whole of the flattened picture.
    const TzpRect picked{origin.x, origin.y, origin.x + picture.width(), origin.y + picture.height()};
    // A zero-sized source gives scale 0 instead of a division by zero.
    const double sx = source.Width() != 0 ? static_cast<double>(dest.Width()) / source.Width() : 0;
    const double sy = source.Height() != 0 ? static_cast<double>(dest.Height()) / source.Height() : 0;
    const auto at = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    // Maps the picked part back into the destination. Example: source (0, 0, 100, 100), dest (10,
    // 10, 210, 210), picked (20, 20, 100, 100), scale 2, target (50, 50, 210, 210).
    const TzpRect target{at(dest.left + (picked.left - source.left) * sx), at(dest.top + (picked.top - source.top) * sy),
                         at(dest.left + (picked.right - source.left) * sx),
                         at(dest.top + (picked.bottom - source.top) * sy)};
    const TzpDib dib = ImageToDib(flat, 24);
    // The whole 24-bit picture is copied into the target with SRCCOPY, and StretchDIBits does any
    // stretching.
    StretchDIBits(target, {0, 0, dib.Width, dib.Height}, dib, SRCCOPY);
}

}  // namespace tolvane
