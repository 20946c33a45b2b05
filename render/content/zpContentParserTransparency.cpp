// Transparency: soft masks, transparency groups and their opacity and blend
// mode. What a group or a masked operator draws is run onto a transparent
// layer at the output's resolution over the clip (the page run draws on the
// layer meanwhile, under the same world transform), then cut by the soft
// mask and drawn through the clip as an image with alpha, which every
// target blends (a bitmap at once, a recorded metafile as an alpha blend).
// Layers and masks nested deeper than kMaxTransparencyNesting are drawn
// without their transparency, with a warning.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"
#include "platform/gdi/zpBitmapDC.h"
#include "render/content/zpColorSpaces.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/images/zpImagePaint.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace pv = pdfvalues;

namespace {

// PDF space to the flipped space of the surface.
constexpr TzpAffine kFlip{1, 0, 0, -1, 0, 0};

// The device pixels a box of form space covers.
TzpRect FormBounds(const std::array<double, 4>& box, const TzpAffine& formToDevice) {
    // The box's corners go through the transform, and the bounds are rounded outward so that
    // partly covered pixels count: a left of 10.4 and a right of 20.2 become 10 and 21. Clamping
    // to ±1e9 before the int cast keeps huge or infinite bounds in range.
    const TzpBoundsD b = MapRectBounds(formToDevice, box[0], box[1], box[2], box[3]);
    const auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    return {clampInt(std::floor(b.left)), clampInt(std::floor(b.top)), clampInt(std::ceil(b.right)),
            clampInt(std::ceil(b.bottom))};
}

// A missing entry, a non-array or fewer than four entries gives nullopt, so RunGroupForm sets no
// limit. An entry that is not a number reads as 0.
std::optional<std::array<double, 4>> BoxOf(const TzpPDFObjectStore& store, TzpPDFObject* object) {
    const auto* box = Cast<TzpPDFArrayObject>(store.ResolveFull(object));
    if (box == nullptr || box->Count() < 4) return std::nullopt;
    std::array<double, 4> b{};
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = pv::NumberOf(&store, box->Item(i)).value_or(0);
    return b;
}

// An array shorter than six, or no array, gives a default-constructed TzpAffine. An entry that is
// not a number reads as 0.
TzpAffine MatrixOf(const TzpPDFObjectStore& store, TzpPDFObject* object) {
    const auto* m = Cast<TzpPDFArrayObject>(store.ResolveFull(object));
    if (m == nullptr || m->Count() < 6) return {};
    std::array<double, 6> v{};
    for (int i = 0; i < 6; ++i) v[static_cast<std::size_t>(i)] = pv::NumberOf(&store, m->Item(i)).value_or(0);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The transparency group dictionary of a form, or null.
const TzpPDFDictObject* TransparencyGroup(const TzpPDFObjectStore& store, const TzpPDFDictObject& form) {
    // Only a group whose /S is /Transparency counts. Any other subtype gives null, and
    // RunGroupForm then returns false.
    const auto* group = Cast<TzpPDFDictObject>(store.ResolveFull(form.Lookup("/Group")));
    if (group == nullptr) return nullptr;
    const auto* s = Cast<TzpPDFNameObject>(store.ResolveFull(group->Lookup("/S")));
    return s != nullptr && s->Value == "/Transparency" ? group : nullptr;
}

// The backdrop colour /BC of a luminosity mask: gray, RGB or CMYK by its
// number of components; black without one.
TzpRGBBytes BackdropColor(const TzpPDFObjectStore& store, TzpPDFObject* object) {
    // Each component is clamped to 0..1 and rounded to a byte, so 0.5 gives lround(127.5) = 128.
    // Any other count of components, zero included, gives black.
    const auto* bc = Cast<TzpPDFArrayObject>(store.ResolveFull(object));
    if (bc == nullptr) return {0, 0, 0};
    std::vector<double> c;
    for (int i = 0; i < bc->Count(); ++i) c.push_back(std::clamp(pv::NumberOf(&store, bc->Item(i)).value_or(0), 0.0, 1.0));
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    if (c.size() == 1) return {byte(c[0]), byte(c[0]), byte(c[0])};
    if (c.size() == 3) return {byte(c[0]), byte(c[1]), byte(c[2])};
    if (c.size() == 4) return CmykToRgb(c[0], c[1], c[2], c[3]);
    return {0, 0, 0};
}

}  // namespace

// True for the stroke, fill and fill-and-stroke operators, Do, sh, EI and the four text-showing
// operators. False for every other operator.
bool TzpPDFContentStreamParser::PaintsInk(TzpContentOp op) {
    switch (op) {
        case TzpContentOp::S: case TzpContentOp::s: case TzpContentOp::f: case TzpContentOp::F:
        case TzpContentOp::fStar: case TzpContentOp::B: case TzpContentOp::BStar: case TzpContentOp::b:
        case TzpContentOp::bStar: case TzpContentOp::Do: case TzpContentOp::sh: case TzpContentOp::EI:
        case TzpContentOp::Tj: case TzpContentOp::TJ: case TzpContentOp::Quote: case TzpContentOp::DoubleQuote:
            return true;
        default: return false;
    }
}

std::optional<TzpRasterImage> TzpPDFContentStreamParser::PaintLayer(const TzpClipImageArea& area,
                                                                   const std::function<void()>& paint) {
    // The depth check comes before any allocation. Nullopt tells each caller to draw the content
    // without its transparency.
    if (FLayerDepth >= kMaxTransparencyNesting) {
        FDocument->RenderWarning(LimitMessage("transparency groups and soft masks nested", kMaxTransparencyNesting) +
                                 ": the inner ones are drawn without transparency");
        return std::nullopt;
    }
    // The layer's pixel count is charged to the page run's budget before allocating. Widening to
    // int64 keeps Width*Height from overflowing int. The warning is issued only while the run
    // reports no earlier budget warning.
    if (!FRun->ChargeLayerPixels(std::int64_t{area.Width} * area.Height)) {
        if (!FRun->LayerBudgetWarned()) {
            FDocument->RenderWarning(LimitMessage("pixels of transparency layers on a page", kMaxPageLayerPixels) +
                                     ": the rest is drawn without transparency");
        }
        return std::nullopt;
    }
    // A failed allocation gives a null image and so nullopt. Filling with 0 leaves every pixel the
    // paint does not touch fully transparent.
    TzpRasterImage layer(area.Width, area.Height, TzpRasterFormat::rfARGB32);
    if (layer.IsNull()) return std::nullopt;
    layer.Fill(0);
    {
        // The device window at area.Rect lines page device coordinates up with the layer's pixels.
        // The copied DPI, page unit and scale, smoothing, pixel offset, text contrast and world
        // transform make the paint land where it would on the outer surface.
        TzpBitmapDC dc(layer, static_cast<int>(std::lround(Graphics().DpiX())),
                       static_cast<int>(std::lround(Graphics().DpiY())));
        dc.SetDeviceWindow(area.Rect);
        TGPGraphics& outer = Graphics();
        auto surface = std::make_unique<TGPGraphics>(dc);
        surface->SetSmoothingMode(outer.GetSmoothingMode());
        surface->SetPageUnit(outer.GetPageUnit());
        surface->SetPageScale(outer.GetPageScale());
        surface->SetPixelOffsetMode(outer.GetPixelOffsetMode());
        surface->SetTextContrast(outer.GetTextContrast());
        TGPMatrix world;
        outer.GetTransform(&world);
        surface->SetTransform(&world);
        // The page run draws on the layer until this scope ends, exceptions included.
        struct TzpSwap {
            TzpPageRun& Run;
            std::unique_ptr<TGPGraphics> Held;
            ~TzpSwap() { Run.SwapGraphics(std::move(Held)); }
        } swap{*FRun, FRun->SwapGraphics(std::move(surface))};
        // Nested PaintLayer calls see the incremented depth. TzpDepth puts the old value back
        // however paint() ends.
        const int depth = FLayerDepth;
        FLayerDepth = depth + 1;
        struct TzpDepth {
            int& Depth;
            int Value;
            ~TzpDepth() { Depth = Value; }
        } const restoreDepth{FLayerDepth, depth};
        paint();
        // The DC is flushed inside the scope, so the drawing reaches the layer bitmap before the
        // layer is returned.
        dc.Flush();
    }
    return layer;
}

std::optional<std::vector<std::uint8_t>> TzpPDFContentStreamParser::SoftMaskValues(const TzpSoftMask& mask,
                                                                                  const TzpClipImageArea& area) {
    // A missing /S, or any subtype other than /Alpha, is treated as luminosity.
    const TzpPDFObjectStore& store = FDocument->Store();
    const auto* subtype = Cast<TzpPDFNameObject>(store.ResolveFull(mask.Dict->Lookup("/S")));
    const bool luminosity = subtype == nullptr || subtype->Value != "/Alpha";
    const auto* group = Cast<TzpPDFStreamObject>(store.ResolveFull(mask.Dict->Lookup("/G")));
    const std::size_t pixels = static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(area.Height);
    // With no /G group, every mask value is 0, so CompositeLayer makes the masked content fully
    // transparent.
    if (group == nullptr || group->Dict == nullptr) return std::vector<std::uint8_t>(pixels, 0);

    // The group drawn in the user space of the gs that set the mask, with
    // the initial graphics state but for the transform.
    TGPGraphics& graphics = Graphics();
    TGPMatrix saved;
    graphics.GetTransform(&saved);
    const TzpAffine worldToDevice = graphics.WorldToDevice();
    const TzpAffine world = saved.Affine();
    // world * unit = worldToDevice, so unit = world^-1 * worldToDevice; the
    // mask's world is its user space (flipped) through the device the other way.
    const TzpAffine unit = Multiply(world.Inverted(), worldToDevice);
    const TGPMatrix maskWorld(Multiply(Multiply(kFlip, mask.UserToDevice), unit.Inverted()));
    // While the group runs, the soft mask is cleared, blending is Normal and both alphas are 1.
    // Each is put back afterwards in the reverse order.
    std::optional<TzpRasterImage> drawn = PaintLayer(area, [&] {
        Graphics().SetTransform(&maskWorld);
        const std::optional<TzpSoftMask> outerMask = std::exchange(FSoftMask, std::nullopt);
        const TzpBlendMode blend = Graphics().GetBlendMode();
        Graphics().SetBlendMode(TzpBlendMode::Normal);
        const double fill = std::exchange(FFillAlpha, 1.0), stroke = std::exchange(FStrokeAlpha, 1.0);
        ApplyOpacities();
        RunForm(*group);
        FFillAlpha = fill;
        FStrokeAlpha = stroke;
        ApplyOpacities();
        Graphics().SetBlendMode(blend);
        FSoftMask = outerMask;
    });
    // Nullopt, from too deep a nesting or from the pixel budget, makes CompositeLayer draw the
    // layer unmasked.
    if (!drawn) return std::nullopt;

    // A transfer function maps each value.
    std::array<std::uint8_t, 256> transfer{};
    // The table starts as the identity, and a name such as /Identity keeps it. A one-input
    // function is sampled at i/255; its first output is clamped and scaled, so a function v→1−v
    // gives transfer[0] = 255.
    for (int i = 0; i < 256; ++i) transfer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    if (const TzpPDFObject* tr = store.ResolveFull(mask.Dict->Lookup("/TR"));
        tr != nullptr && !Cast<TzpPDFNameObject>(tr)) {
        if (const std::unique_ptr<TzpPDFFunction> f = LoadPDFFunction(FunctionSource(), tr);
            f && f->Inputs() == 1) {
            std::vector<double> out(static_cast<std::size_t>(std::max(1, f->Outputs())));
            for (int i = 0; i < 256; ++i) {
                const double in = i / 255.0;
                f->Evaluate(std::span<const double>(&in, 1), out);
                transfer[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(out[0], 0.0, 1.0) * 255));
            }
        }
    }
    // Alpha masks take their values from the layer's alpha alone, so their backdrop is never read.
    const TzpRGBBytes backdrop = luminosity ? BackdropColor(store, mask.Dict->Lookup("/BC")) : TzpRGBBytes{0, 0, 0};
    std::vector<std::uint8_t> values(pixels);
    for (int y = 0; y < drawn->Height(); ++y) {
        const TzpPixel* row = drawn->ConstRow(y);
        for (int x = 0; x < drawn->Width(); ++x) {
            const TzpPixel p = row[x];
            const int a = PixelAlpha(p);
            int v = a;
            if (luminosity) {
                // The group over its backdrop, then its luminosity.
                const auto over = [a](int c, int b) { return (c * a + b * (255 - a) + 127) / 255; };
                const int r = over(PixelRed(p), backdrop.R), g = over(PixelGreen(p), backdrop.G),
                          b = over(PixelBlue(p), backdrop.B);
                // The weights 77, 151 and 28 sum to 256, so white gives (255·256 + 128) >> 8 =
                // 255, and black gives 0.
                v = (r * 77 + g * 151 + b * 28 + 128) >> 8;
            }
            values[static_cast<std::size_t>(y) * static_cast<std::size_t>(area.Width) + static_cast<std::size_t>(x)] =
                transfer[static_cast<std::size_t>(std::clamp(v, 0, 255))];
        }
    }
    return values;
}

void TzpPDFContentStreamParser::CompositeLayer(TzpRasterImage layer, const TzpClipImageArea& area, double alpha) {
    // Each pixel's alpha is scaled by its mask value with rounding: alpha 200 under mask 128 gives
    // (25600 + 127) / 255 = 100. If SoftMaskValues gives nullopt, the layer is drawn unmasked. The
    // layer is then drawn through the clip with the constant alpha.
    if (FSoftMask) {
        const std::optional<std::vector<std::uint8_t>> mask = SoftMaskValues(*FSoftMask, area);
        if (mask) {
            for (int y = 0; y < layer.Height(); ++y) {
                TzpPixel* row = layer.Row(y);
                const std::uint8_t* m = mask->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(area.Width);
                for (int x = 0; x < layer.Width(); ++x) {
                    const TzpPixel p = row[x];
                    row[x] = MakePixel(PixelRed(p), PixelGreen(p), PixelBlue(p), (PixelAlpha(p) * m[x] + 127) / 255);
                }
            }
        }
    }
    DrawClipImage(std::move(layer), area.Rect, alpha);
}

void TzpPDFContentStreamParser::RunMasked(TzpContentOp op) {
    // With no limit the layer covers the whole clip. When there is no area, the operator is
    // skipped and its operands are discarded.
    const std::optional<TzpClipImageArea> area = ClipImageArea(std::nullopt);
    if (!area) {
        ClearOperands();
        return;
    }
    // The mask is copied first because the lambda clears FSoftMask while the operator paints on
    // the layer. It is restored right after PaintLayer.
    const TzpSoftMask mask = *FSoftMask;
    const TzpBlendMode blend = Graphics().GetBlendMode();
    std::optional<TzpRasterImage> layer = PaintLayer(*area, [&] {
        FSoftMask.reset();
        Execute(op);
    });
    FSoftMask = mask;
    // A refused layer runs the operator directly on the outer surface, with FSoftMask cleared for
    // that run.
    if (!layer) {
        // Too deep: drawn without the mask.
        const std::optional<TzpSoftMask> held = std::exchange(FSoftMask, std::nullopt);
        Execute(op);
        FSoftMask = held;
        return;
    }
    // The blend mode read before painting is applied again, so the layer blends with the mode in
    // force at the operator.
    Graphics().SetBlendMode(blend);
    CompositeLayer(std::move(*layer), *area, 1.0);
}

// False tells the caller to run the form plainly: nothing draws, the form is no transparency
// group, or it is fully opaque with Normal blending. True means it was handled, including when no
// area is visible.
bool TzpPDFContentStreamParser::RunGroupForm(const TzpPDFStreamObject& form) {
    TGPGraphics& graphics = Graphics();
    if (!graphics.Draws()) return false;
    const TzpPDFObjectStore& store = FDocument->Store();
    if (TransparencyGroup(store, *form.Dict) == nullptr) return false;
    const bool opaque = FFillAlpha >= 1.0 && FStrokeAlpha >= 1.0;
    if (opaque && graphics.GetBlendMode() == TzpBlendMode::Normal) return false;
    // The form's box on the device limits the layer.
    std::optional<TzpRect> limit;
    // The /BBox, mapped through /Matrix, the flip and the device transform, bounds the layer. A
    // non-invertible transform leaves it unbounded.
    if (const std::optional<std::array<double, 4>> box = BoxOf(store, form.Dict->Lookup("/BBox"))) {
        const TzpAffine formToDevice =
            Multiply(MatrixOf(store, form.Dict->Lookup("/Matrix")), Multiply(kFlip, graphics.WorldToDevice()));
        if (formToDevice.IsInvertible()) limit = FormBounds(*box, formToDevice);
    }
    const std::optional<TzpClipImageArea> area = ClipImageArea(limit);
    if (!area) return true;
    // Inside, the group starts with full opacity, Normal blending and no soft mask.
    const double fill = FFillAlpha, stroke = FStrokeAlpha;
    const TzpBlendMode blend = graphics.GetBlendMode();
    std::optional<TzpRasterImage> layer = PaintLayer(*area, [&] {
        FFillAlpha = FStrokeAlpha = 1.0;
        ApplyOpacities();
        const std::optional<TzpSoftMask> mask = std::exchange(FSoftMask, std::nullopt);
        RunForm(form);
        FSoftMask = mask;
    });
    FFillAlpha = fill;
    FStrokeAlpha = stroke;
    ApplyOpacities();
    // On refusal the alphas are already restored, so the caller's RunForm draws the form with them
    // applied per operator.
    if (!layer) return false;
    Graphics().SetBlendMode(blend);
    CompositeLayer(std::move(*layer), *area, fill);
    return true;
}

}  // namespace tolvane
