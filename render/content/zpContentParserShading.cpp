// sh and the painting of shadings: a shading is computed as pixels at the
// resolution the page is finally output at, over the part of the clip it
// can reach, and drawn as an image through the clip, so every target
// (bitmap or recorded metafile, and every writer after it) gets it whole.
#include <algorithm>
#include <cmath>

#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"
#include "platform/gdi/zpRegion.h"
#include "render/content/zpColorManagement.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/content/zpShading.h"
#include "render/images/zpImagePaint.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

// Pixels of a shading image per device pixel, at most (the surface keeps
// no more detail than this in an image).
constexpr double kMaxDensity = 4.0;

// PDF space to the flipped space of the surface.
constexpr TzpAffine kFlip{1, 0, 0, -1, 0, 0};

// Puts the world transform back when a shading has been drawn.
class TzpTransformScope {
public:
    explicit TzpTransformScope(TGPGraphics& graphics) : FGraphics(graphics) { graphics.GetTransform(&FWorld); }
    ~TzpTransformScope() { FGraphics.SetTransform(&FWorld); }
    TzpTransformScope(const TzpTransformScope&) = delete;
    TzpTransformScope& operator=(const TzpTransformScope&) = delete;

private:
    TGPGraphics& FGraphics;
    TGPMatrix FWorld;
};

TzpRect Intersect(const TzpRect& a, const TzpRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The device pixels a shading's /BBox covers.
TzpRect BoxBounds(const std::array<double, 4>& box, const TzpAffine& toDevice) {
    const TzpBoundsD b = MapRectBounds(toDevice, box[0], box[1], box[2], box[3]);
    const auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    return {clampInt(std::floor(b.left)), clampInt(std::floor(b.top)), clampInt(std::ceil(b.right)),
            clampInt(std::ceil(b.bottom))};
}

}  // namespace

TzpFunctionSource TzpPDFContentStreamParser::FunctionSource() const {
    TzpExProPDFDocument* document = FDocument;
    return {&document->Store(),
            [document](const TzpPDFStreamObject& stream) { return std::move(document->DecodeStream(stream)->Data()); },
            &document->ColorManagement()};
}

TzpAffine TzpPDFContentStreamParser::BaseToDevice() {
    TGPGraphics& graphics = Graphics();
    const TzpTransformScope scope(graphics);
    const TGPMatrix base(FGeometry.Base);
    graphics.SetTransform(&base);
    return graphics.WorldToDevice();
}

// sh: the shading's own space is the current user space; it fills the
// clip, without its /Background.
void TzpPDFContentStreamParser::ShadeClip() {
    const std::string name(PopOperand());
    if (!Graphics().Draws()) return;
    const std::unique_ptr<TzpShading> shading = LoadShading(FunctionSource(), LookupResource("/Shading", name));
    if (!shading) return;
    PaintShadingInClip(*shading, Multiply(kFlip, Graphics().WorldToDevice()), false);
}

std::optional<TzpClipImageArea> TzpPDFContentStreamParser::ClipImageArea(const std::optional<TzpRect>& limit) {
    TGPGraphics& graphics = Graphics();
    if (!graphics.Draws() || graphics.IsClipEmpty()) return std::nullopt;
    TzpRect area = graphics.DeviceContext().DeviceRect();
    if (const std::optional<TzpRegion> clip = graphics.ClipRegion()) area = Intersect(area, RegionBounds(*clip));
    if (limit) area = Intersect(area, *limit);
    if (area.IsEmpty()) return std::nullopt;

    // As many pixels per device pixel as the output has, within the limits.
    const double output = FDocument->OutputResolution();
    double density = graphics.RastersDirectly() || output <= 0 ? 1.0 : output / graphics.DpiX();
    density = std::clamp(density, 1.0, kMaxDensity);
    const double devicePixels = static_cast<double>(area.Width()) * area.Height();
    density = std::min(density, std::sqrt(static_cast<double>(kMaxShadingPixels) / devicePixels));
    const int w = std::max(1, static_cast<int>(std::lround(area.Width() * density)));
    const int h = std::max(1, static_cast<int>(std::lround(area.Height() * density)));
    const double kx = static_cast<double>(area.Width()) / w, ky = static_cast<double>(area.Height()) / h;
    return TzpClipImageArea{area, w, h,
                            {kx, 0, 0, ky, static_cast<double>(area.left), static_cast<double>(area.top)}};
}

void TzpPDFContentStreamParser::DrawClipImage(TzpRasterImage image, const TzpRect& area, std::optional<double> alpha) {
    // The image onto the unit square of a world transform that puts that
    // square on the device rectangle.
    TGPGraphics& graphics = Graphics();
    const TzpTransformScope scope(graphics);
    graphics.ResetTransform();
    const TzpAffine worldToDevice = graphics.WorldToDevice();
    const TzpAffine square{static_cast<double>(area.Width()), 0, 0, static_cast<double>(area.Height()),
                           static_cast<double>(area.left), static_cast<double>(area.bottom)};
    const TGPMatrix world(Multiply(square, worldToDevice.Inverted()));
    graphics.SetTransform(&world);
    TzpPDFImageItem item;
    item.Kind = TzpImageKind::ikDecoded;
    item.Width = image.Width();
    item.Height = image.Height();
    item.Bitmap = std::move(image);
    item.Interpolate = true;
    PaintImageItem(graphics, item, FBrush->PaintColor(), alpha.value_or(FFillAlpha));
}

void TzpPDFContentStreamParser::PaintShadingInClip(const TzpShading& shading, const TzpAffine& shadingToDevice,
                                                   bool background) {
    if (!shadingToDevice.IsInvertible()) return;
    std::optional<TzpRect> limit;
    if (shading.BBox) limit = BoxBounds(*shading.BBox, shadingToDevice);
    const std::optional<TzpClipImageArea> area = ClipImageArea(limit);
    if (!area) return;
    TzpRasterImage image(area->Width, area->Height, TzpRasterFormat::rfARGB32);
    if (image.IsNull()) return;
    const TzpRGBBytes bg = background && shading.Background ? *shading.Background : TzpRGBBytes{};
    image.Fill(background && shading.Background ? MakePixel(bg.R, bg.G, bg.B) : 0);
    PaintShading(shading, Multiply(area->PixelToDevice, shadingToDevice.Inverted()), image);
    DrawClipImage(std::move(image), area->Rect);
}

}  // namespace tolvane
