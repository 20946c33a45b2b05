// The surface's state: settings, world transform, saved states and clip.
#include "platform/gdiplus/zpGPGraphics.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/zpRegion.h"
#include "platform/gdiplus/zpGPGeometry.h"
#include "platform/gdiplus/zpGPRaster.h"

namespace tolvane {

namespace {

// Saved states beyond this many are refused (Save gives 0).
constexpr std::size_t kMaxSavedStates = 1u << 16;

// Device coordinates are clamped to this many pixels either way before they
// are written in sixteenths.
constexpr double kMaxDeviceCoordinate = 1 << 26;

// Rasterising a clip without a drawing area of known size covers this much.
constexpr std::int32_t kUnboundedExtent = 1 << 15;

}  // namespace

// The device context's mapping and clip at creation stay the base under every world transform and
// clip set later.
TGPGraphics::TGPGraphics(TzpDeviceContext& dc) : FDC(dc) {
    FBase = dc.LogicalToDeviceAffine();
    if (dc.State().HasClip) FBaseClip = std::make_shared<const TzpRegion>(dc.State().Clip);
    FSavedDepth = dc.SaveDC();
}

TGPGraphics::~TGPGraphics() {
    // Only a positive saved depth is restored.
    if (FSavedDepth > 0) FDC.RestoreDC(FSavedDepth);
}

// ---- settings ----

TGPStatus TGPGraphics::SetSmoothingMode(TGPSmoothingMode mode) {
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return SetStatus(InvalidParameter);
    FSettings.Smoothing = mode;
    return Ok;
}

TGPStatus TGPGraphics::SetPageUnit(TGPUnit unit) {
    // UnitWorld and anything below it are rejected.
    if (unit <= UnitWorld || unit > UnitMillimeter) return SetStatus(InvalidParameter);
    FSettings.PageUnit = unit;
    return Ok;
}

TGPStatus TGPGraphics::SetPageScale(float scale) {
    // Written as !(scale > 0) so that NaN is rejected as well.
    if (!(scale > 0) || !std::isfinite(scale)) return SetStatus(InvalidParameter);
    FSettings.PageScale = scale;
    return Ok;
}

TGPStatus TGPGraphics::SetPixelOffsetMode(TGPPixelOffsetMode mode) {
    if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return SetStatus(InvalidParameter);
    FSettings.PixelOffset = mode;
    return Ok;
}

TGPStatus TGPGraphics::SetTextContrast(std::uint32_t contrast) {
    if (contrast > 12) return SetStatus(InvalidParameter);
    FSettings.TextContrast = contrast;
    return Ok;
}

TGPStatus TGPGraphics::SetTextRenderingHint(TGPTextRenderingHint hint) {
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return SetStatus(InvalidParameter);
    FSettings.TextHint = hint;
    return Ok;
}

// ---- transform ----

TzpAffine TGPGraphics::WorldToDevice() const {
    // Pixels per page unit on each axis, times the page scale.
    const double sx = UnitToPixels(FSettings.PageUnit, FDC.DpiX()) * FSettings.PageScale;
    const double sy = UnitToPixels(FSettings.PageUnit, FDC.DpiY()) * FSettings.PageScale;
    const bool half = FSettings.PixelOffset == PixelOffsetModeHalf || FSettings.PixelOffset == PixelOffsetModeHighQuality;
    // Half and HighQuality leave pixel centres at half-integers; every other mode shifts by half a
    // pixel, so integer coordinates land on centres.
    const double offset = half ? 0.0 : 0.5;
    const TzpAffine page{sx, 0, 0, sy, offset, offset};
    // Composed so that points pass the world transform, then page scale and offset, then the
    // mapping captured at creation.
    return Multiply(Multiply(FWorld, page), FBase);
}

TGPStatus TGPGraphics::GetTransform(TGPMatrix* matrix) const {
    if (matrix == nullptr) return SetStatus(InvalidParameter);
    *matrix = TGPMatrix(FWorld);
    return Ok;
}

TGPStatus TGPGraphics::SetTransform(const TGPMatrix* matrix) {
    if (matrix == nullptr) return SetStatus(InvalidParameter);
    FWorld = matrix->Affine();
    return Ok;
}

TGPStatus TGPGraphics::MultiplyTransform(const TGPMatrix* matrix, TGPMatrixOrder order) {
    if (matrix == nullptr) return SetStatus(InvalidParameter);
    // Works on a copy, so FWorld stays unchanged when the matrix operation fails.
    TGPMatrix m(FWorld);
    const TGPStatus status = m.Multiply(*matrix, order);
    if (status != Ok) return SetStatus(status);
    FWorld = m.Affine();
    return Ok;
}

TGPStatus TGPGraphics::TranslateTransform(float dx, float dy, TGPMatrixOrder order) {
    TGPMatrix m(FWorld);
    const TGPStatus status = m.Translate(dx, dy, order);
    if (status != Ok) return SetStatus(status);
    FWorld = m.Affine();
    return Ok;
}

TGPStatus TGPGraphics::ScaleTransform(float sx, float sy, TGPMatrixOrder order) {
    TGPMatrix m(FWorld);
    const TGPStatus status = m.Scale(sx, sy, order);
    if (status != Ok) return SetStatus(status);
    FWorld = m.Affine();
    return Ok;
}

TGPStatus TGPGraphics::RotateTransform(float angle, TGPMatrixOrder order) {
    TGPMatrix m(FWorld);
    const TGPStatus status = m.Rotate(angle, order);
    if (status != Ok) return SetStatus(status);
    FWorld = m.Affine();
    return Ok;
}

TGPStatus TGPGraphics::ResetTransform() {
    FWorld = {};
    return Ok;
}

// ---- saved states ----

TGPGraphicsState TGPGraphics::Save() {
    if (FStates.size() >= kMaxSavedStates) {
        SetStatus(OutOfMemory);
        return 0;
    }
    // Tokens increase and skip 0 on wrap-around, since 0 signals a refused Save.
    const TGPGraphicsState token = FNextToken++;
    if (FNextToken == 0) FNextToken = 1;
    FStates.push_back({token, FWorld, FSettings, FClip, FFineClip});
    return token;
}

TGPStatus TGPGraphics::Restore(TGPGraphicsState state) {
    // Searches from the newest state, so after a wrap-around the latest save with a repeated token
    // wins.
    for (std::size_t i = FStates.size(); i-- > 0;) {
        if (FStates[i].Token != state) continue;
        FWorld = FStates[i].World;
        FSettings = FStates[i].Settings;
        FClip = FStates[i].Clip;
        FFineClip = FStates[i].FineClip;
        // Drops the matched state and every later one.
        FStates.resize(i);
        // Pushes the restored clip onto the device context.
        SyncClip();
        return Ok;
    }
    // An unknown token also reports Ok.
    return Ok;
}

// ---- clip ----

bool TGPGraphics::Draws() const { return FDC.Kind() != TzpDCKind::dkMemory; }

bool TGPGraphics::RastersDirectly() const { return FDC.Kind() == TzpDCKind::dkBitmap; }

bool TGPGraphics::CanDraw() const { return Draws() && !IsClipEmpty(); }

std::optional<TzpRegion> TGPGraphics::ClipRegion() const {
    if (FClip == nullptr) return std::nullopt;
    return *FClip;
}

// No clip at all is not empty; only an existing region with no pixels is.
bool TGPGraphics::IsClipEmpty() const { return FClip != nullptr && RegionIsEmpty(*FClip); }

void TGPGraphics::SetClipDensity(double density) {
    // NaN or infinity falls back to 1; other values are held within 1 to kMaxClipDensity.
    FClipDensity = std::isfinite(density) ? std::clamp(density, 1.0, kMaxClipDensity) : 1.0;
    // The fine forms are derived by scaling the coarse regions and cleared at density 1.
    FFineBaseClip = FBaseClip != nullptr && FClipDensity > 1
                        ? std::make_shared<const TzpRegion>(ScaleRegion(*FBaseClip, FClipDensity))
                        : nullptr;
    FFineClip = FClip != nullptr && FClipDensity > 1
                    ? std::make_shared<const TzpRegion>(ScaleRegion(*FClip, FClipDensity))
                    : nullptr;
    SyncClip();
}

void TGPGraphics::SyncClip() {
    const auto effective = [](const std::shared_ptr<const TzpRegion>& base,
                              const std::shared_ptr<const TzpRegion>& clip) -> std::shared_ptr<const TzpRegion> {
        // When either is missing the other stands alone; both missing gives null.
        if (base == nullptr || clip == nullptr) return clip != nullptr ? clip : base;
        return std::make_shared<const TzpRegion>(CombineRegions(*base, *clip, RGN_AND));
    };
    const std::shared_ptr<const TzpRegion> coarse = effective(FBaseClip, FClip);
    if (coarse == nullptr) {
        // No clip of either kind removes the device context's clip.
        FDC.SelectClipRegion(nullptr, RGN_COPY);
    } else if (FClipDensity > 1 && FFineClip != nullptr) {
        FDC.SelectClipRegionFine(*coarse, effective(FFineBaseClip, FFineClip), FClipDensity);
    } else {
        FDC.SelectClipRegion(coarse.get(), RGN_COPY);
    }
}

TzpRegion TGPGraphics::RasterizeFigures(const std::vector<TGPFigure>& figures, bool evenOdd, double scale) const {
    TzpRect limit = FDC.DeviceRect();
    // A device context without a known area is given ±32768 pixels.
    if (limit.IsEmpty()) limit = {-kUnboundedExtent, -kUnboundedExtent, kUnboundedExtent, kUnboundedExtent};
    // At scale 1 the figures are rasterised without being copied.
    if (scale == 1) return tolvane::RasterizeFigures(figures, evenOdd, limit);
    std::vector<TGPFigure> scaled = figures;
    for (TGPFigure& figure : scaled) {
        for (TGPDevPoint& p : figure.Points) p = {p.x * scale, p.y * scale};
        // Control points are scaled too, so Curve stays consistent with Points.
        for (TGPDevPoint& p : figure.Curve) p = {p.x * scale, p.y * scale};
    }
    return tolvane::RasterizeFigures(scaled, evenOdd, ScaleRegion({limit}, scale).front());
}

namespace {

// The clip combined with region by mode; all: the whole drawing area, the
// current region where there is no clip.
std::shared_ptr<const TzpRegion> CombinedClip(const std::shared_ptr<const TzpRegion>& clip,
                                              std::shared_ptr<const TzpRegion> region, TGPCombineMode mode,
                                              const TzpRect& all) {
    switch (mode) {
        // Replace ignores the current clip, and Intersect with no clip is just the region.
        case CombineModeReplace: return region;
        case CombineModeIntersect:
            return clip == nullptr ? region : std::make_shared<const TzpRegion>(CombineRegions(*clip, *region, RGN_AND));
        default: break;
    }
    // The other modes need a current region; no clip means the whole drawing area.
    const TzpRegion current = clip != nullptr ? *clip : TzpRegion{all};
    if (mode == CombineModeUnion) return std::make_shared<const TzpRegion>(CombineRegions(current, *region, RGN_OR));
    if (mode == CombineModeXor) return std::make_shared<const TzpRegion>(CombineRegions(current, *region, RGN_XOR));
    if (mode == CombineModeExclude)
        return std::make_shared<const TzpRegion>(CombineRegions(current, *region, RGN_DIFF));
    // Any remaining mode takes the region minus the current clip.
    return std::make_shared<const TzpRegion>(CombineRegions(*region, current, RGN_DIFF));
}

}  // namespace

TGPStatus TGPGraphics::CombineClip(std::shared_ptr<const TzpRegion> region, std::shared_ptr<const TzpRegion> fine,
                                   TGPCombineMode mode) {
    if (mode < CombineModeReplace || mode > CombineModeComplement) return SetStatus(InvalidParameter);
    TzpRect all = FDC.DeviceRect();
    if (all.IsEmpty()) all = {-kUnboundedExtent, -kUnboundedExtent, kUnboundedExtent, kUnboundedExtent};
    FClip = CombinedClip(FClip, std::move(region), mode, all);
    // Without a density or a fine region the fine clip is cleared, so SyncClip falls back to
    // device pixels.
    FFineClip = FClipDensity > 1 && fine != nullptr
                    ? CombinedClip(FFineClip, std::move(fine), mode, ScaleRegion({all}, FClipDensity).front())
                    : nullptr;
    SyncClip();
    return Ok;
}

TGPStatus TGPGraphics::SetClip(const TGPGraphicsPath* path, TGPCombineMode mode) {
    if (path == nullptr || mode < CombineModeReplace || mode > CombineModeComplement)
        return SetStatus(InvalidParameter);
    std::vector<TGPFigure> figures;
    // Curves are flattened to 0.1 device pixel.
    if (!PathFigures(*path, WorldToDevice(), 0.1, figures)) return SetStatus(OutOfMemory);
    const bool evenOdd = path->GetFillMode() == FillModeAlternate;
    auto region = std::make_shared<const TzpRegion>(RasterizeFigures(figures, evenOdd));
    // The fine clip is rasterised again at the finer density rather than scaled from device
    // pixels, so its edges follow the path.
    auto fine = FClipDensity > 1 ? std::make_shared<const TzpRegion>(RasterizeFigures(figures, evenOdd, FClipDensity))
                                 : nullptr;
    return CombineClip(std::move(region), std::move(fine), mode);
}

TGPStatus TGPGraphics::SetClip(const TGPRectF& rect, TGPCombineMode mode) {
    TGPGraphicsPath path;
    path.AddRectangle(rect);
    // AddRectangle added no points, so an empty region is combined by mode.
    if (path.GetPointCount() == 0) {  // an empty rectangle clips everything away
        if (mode < CombineModeReplace || mode > CombineModeComplement) return SetStatus(InvalidParameter);
        return CombineClip(std::make_shared<const TzpRegion>(), std::make_shared<const TzpRegion>(), mode);
    }
    return SetClip(&path, mode);
}

TGPStatus TGPGraphics::ResetClip() {
    // The fine clip goes too; SyncClip then leaves only the base clip from creation.
    FClip.reset();
    FFineClip.reset();
    SyncClip();
    return Ok;
}

// ---- mapping of the device context ----

void TGPGraphics::UseMapping(TMapping mapping) {
    // The world transform that makes logical units sixteenths of a device
    // pixel (or device pixels) under the device context's mapping mode.
    const TzpAffine mappingMode = MappingTransform(FDC.State(), FDC.DpiX(), FDC.DpiY());
    const TzpAffine inverse = mappingMode.Inverted();
    const TzpAffine world =
        mapping == TMapping::Fine ? Multiply(TzpAffine::Scaling(1.0 / 16, 1.0 / 16), inverse) : inverse;
    FDC.SetWorldTransform(world.ToXForm());  // ignored when it is already in force
}

TzpPoint TGPGraphics::Fine(double x, double y) const {
    const auto fine = [](double v) {
        // Non-finite coordinates become 0.
        if (!std::isfinite(v)) return 0;
        // Clamping to ±2^26 keeps the result, times 16, within ±2^30, inside int32.
        return RoundToInt32(std::clamp(v, -kMaxDeviceCoordinate, kMaxDeviceCoordinate) * 16.0);
    };
    return {fine(x), fine(y)};
}

std::optional<TColorRef> TGPGraphics::OpaqueColor(TARGB color) const {
    const std::uint32_t a = GetAlpha(color);
    // Fully transparent colours draw nothing.
    if (a == 0) return std::nullopt;
    std::uint32_t r = GetRed(color) & 0xFF, g = GetGreen(color) & 0xFF, b = GetBlue(color) & 0xFF;
    if (a < 255) {
        // Over white.
        r = (r * a + 255 * (255 - a) + 127) / 255;
        g = (g * a + 255 * (255 - a) + 127) / 255;
        b = (b * a + 255 * (255 - a) + 127) / 255;
    }
    return RGBColor(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

}  // namespace tolvane
