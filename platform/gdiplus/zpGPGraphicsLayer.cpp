// Layers of the drawing surface: translucent drawing, or drawing with a
// blend mode, painted on a transparent picture and composited through the
// device context's alpha blend (recorded as such in a metafile).
#include <QImage>
#include <algorithm>
#include <cmath>

#include "platform/gdi/zpDibImage.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/gdiplus/zpGPTarget.h"

namespace tolvane {

namespace {

constexpr double kMaxLayerDensity = 4.0;
// The most pixels one layer may have; denser layers are made coarser.
constexpr double kMaxLayerPixels = static_cast<double>(std::int64_t{1} << 24);

}  // namespace

void TGPGraphics::SetLayerDensity(double density) {
    FLayerDensity = std::isfinite(density) ? std::clamp(density, 1.0, kMaxLayerDensity) : 1.0;
}

double TGPGraphics::EffectiveLayerDensity(const TzpRect& area) const {
    if (TargetImage(FDC) != nullptr || area.IsEmpty()) return 1.0;
    const double pixels = static_cast<double>(area.Width()) * area.Height();
    return std::max(1.0, std::min(FLayerDensity, std::sqrt(kMaxLayerPixels / pixels)));
}

void TGPGraphics::DrawLayer(const QImage& layer, const TzpRect& deviceRect, std::uint8_t constantAlpha) {
    if (layer.isNull() || deviceRect.IsEmpty()) return;
    UseMapping(TMapping::Identity);
    FDC.AlphaBlend(deviceRect, {0, 0, layer.width(), layer.height()}, PremultipliedDib(layer), constantAlpha,
                   FSettings.Blend);
}

}  // namespace tolvane
