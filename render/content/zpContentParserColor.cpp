// Colour operators and gs. The fill colour is the brush's, the stroke
// colour the pen's; opacities go into their alpha bytes. Colours set by
// g, rg, k (and capitals) carry the current opacity; colours set through
// sc / scn / SC / SCN are opaque. DeviceCMYK goes through the CMYK profile;
// the other spaces named by cs / CS (ICCBased, CalGray, CalRGB, Lab,
// Indexed, Separation, DeviceN) through their converters.
#include <algorithm>
#include <optional>

#include "pdf/zpCstPDFDoc.h"
#include "pdf/zpPDFValues.h"
#include "render/content/zpColorConverter.h"
#include "render/content/zpColorManagement.h"
#include "render/content/zpColorSpaces.h"
#include "render/content/zpContentParser.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

TARGB Gray(std::uint32_t alpha, std::uint32_t v) { return MakeColor(alpha, v, v, v); }

TARGB Rgb(std::uint32_t alpha, const TzpRGBBytes& rgb) { return MakeColor(alpha, rgb.R, rgb.G, rgb.B); }

// The entry `name` of the resource category of a resource owner (a page
// dictionary or a form's stream dictionary), or none.
TzpPDFObject* ResourceEntry(const TzpPDFObjectStore& store, const TzpPDFDictObject* owner, std::string_view category,
                            const std::string& name) {
    if (!owner) return nullptr;
    const auto* resources = Cast<TzpPDFDictObject>(store.ResolveFull(owner->Lookup("/Resources")));
    if (!resources) return nullptr;
    const auto* dict = Cast<TzpPDFDictObject>(store.ResolveFull(resources->Lookup(category)));
    return dict ? dict->Lookup(name) : nullptr;
}

}  // namespace

TzpPDFObject* TzpPDFContentStreamParser::LookupResource(std::string_view category, const std::string& name) const {
    const TzpPDFObjectStore& store = FDocument->Store();
    if (TzpPDFObject* entry = ResourceEntry(store, FFormDict, category, name)) return entry;
    return ResourceEntry(store, FDocument->PageDict(FPageNo), category, name);
}

void TzpPDFContentStreamParser::SetDeviceColor(TzpContentOp op) {
    using enum TzpContentOp;
    const std::uint32_t alpha = AlphaByte(op == G || op == RG || op == K ? FStrokeAlpha : FFillAlpha);
    TARGB color = 0;
    switch (op) {
        case g: case G: color = Gray(alpha, ComponentByte(PopNumber())); break;
        case rg: case RG: {
            const double blue = PopNumber(), green = PopNumber(), red = PopNumber();
            color = MakeColor(alpha, ComponentByte(red), ComponentByte(green), ComponentByte(blue));
            break;
        }
        case k: case K: {
            const double black = PopNumber(), yellow = PopNumber(), magenta = PopNumber(), cyan = PopNumber();
            color = Rgb(alpha, CmykColor(cyan, magenta, yellow, black));
            break;
        }
        default: return;
    }
    if (op == G || op == RG || op == K) {
        FPen->SetColor(color);
        FStrokePattern = nullptr;
        FStrokePatternSelected = false;
    } else {
        FBrush->SetColor(color);
        FFillPattern = nullptr;
        FFillPatternSelected = false;
    }
}

TzpRGBBytes TzpPDFContentStreamParser::CmykColor(double c, double m, double y, double k) const {
    if (const TzpColorTransformPtr profile = FDocument->ColorManagement().DeviceCMYK()) {
        const double components[4] = {c, m, y, k};
        return profile->ToRGB(components);
    }
    return CmykToRgb(c, m, y, k);
}

void TzpPDFContentStreamParser::SetColorSpace(bool stroke) {
    const std::string name(PopOperand());
    SelectPatternSpace(stroke, name);
    TzpColorSpaceFlags& flags = stroke ? FStrokeSpace : FFillSpace;
    std::shared_ptr<const TzpColorConverter>& converter = stroke ? FStrokeConverter : FFillConverter;
    converter = nullptr;
    TzpDeviceSpace space = DeviceSpaceFromName(std::string_view(name).substr(std::min<std::size_t>(1, name.size())));
    if (space == TzpDeviceSpace::None) {
        // A space of its own: its converter decides from now on (a space
        // that cannot be loaded keeps the device flags below).
        TzpPDFObject* entry = LookupResource("/ColorSpace", name);
        const TzpPDFObject* value = pdfvalues::Resolve(&FDocument->Store(), entry);
        if (value && value->IsArray()) {
            try {
                converter = LoadColorConverter(FunctionSource(), entry);
            } catch (const Exception&) {
                converter = nullptr;  // nested too deeply: as an unknown space
            }
        }
        if (converter) {
            flags.Clear();
            return;
        }
        const TzpColorSpaceResolution resolved =
            ResolveColorSpaceEntry(FDocument->Store(), LookupResource("/ColorSpace", name));
        FSeparation = resolved.Separation;
        space = resolved.Space;
    }
    flags.Clear();
    switch (space) {
        case TzpDeviceSpace::Gray: flags.Gray = true; break;
        case TzpDeviceSpace::RGB: flags.RGB = true; break;
        case TzpDeviceSpace::CMYK: flags.CMYK = true; break;
        case TzpDeviceSpace::None: break;
    }
}

// sc / scn (fill) and SC / SCN (stroke): the first space flag set decides
// how many operands are taken; a tint of a Separation space is drawn as gray.
void TzpPDFContentStreamParser::SetColorInSpace(bool stroke) {
    const TzpColorSpaceFlags& flags = stroke ? FStrokeSpace : FFillSpace;
    std::optional<TARGB> color;
    if (const auto& converter = stroke ? FStrokeConverter : FFillConverter) {
        const int n = converter->Components();
        if (OperandCount() < n) return;  // the operands stay on the stack
        std::vector<double> components(static_cast<std::size_t>(n));
        for (int i = n - 1; i >= 0; --i) components[static_cast<std::size_t>(i)] = PopNumber();
        color = Rgb(255, converter->ToRGB(components));
    } else if (flags.Gray) {
        const std::uint32_t t = ComponentByte(PopNumber());
        color = Gray(255, FSeparation ? 255 - t : t);
    } else if (flags.RGB) {
        if (!FSeparation) {
            const double b = PopNumber(), g = PopNumber(), r = PopNumber();
            color = MakeColor(255, ComponentByte(r), ComponentByte(g), ComponentByte(b));
        } else if (FPatternOperands) {
            color = Gray(255, 255u - ComponentByte(PopNumber()));
        }
    } else if (flags.CMYK) {
        if (!FSeparation) {
            const std::uint32_t k = ComponentByte(PopNumber()), y = ComponentByte(PopNumber()),
                                m = ComponentByte(PopNumber()), c = ComponentByte(PopNumber());
            color = Rgb(255, CmykColor(c / 255.0, m / 255.0, y / 255.0, k / 255.0));
        } else if (FPatternOperands && stroke) {
            const std::uint32_t u = 255u - ComponentByte(PopNumber());
            color = Gray(255, 255u - std::min<std::uint32_t>(255, 2 * u));
        }
    }
    if (!color) return;  // the operands stay on the stack
    if (stroke)
        FPen->SetColor(*color);
    else
        FBrush->SetColor(*color);
}

// gs: /CA, /ca, /BM and /SMask of an ExtGState resource (by reference or
// direct); every other entry is ignored. The opacities are then applied to
// the present colours, also when nothing was found. A blend mode array
// gives the first mode known; an unknown mode is Normal. A soft mask keeps
// the user space in force now.
void TzpPDFContentStreamParser::SetExtGState() {
    const std::string name(PopOperand());
    const TzpPDFObjectStore& store = FDocument->Store();
    if (const auto* params = Cast<TzpPDFDictObject>(store.ResolveFull(LookupResource("/ExtGState", name)))) {
        FStrokeAlpha = std::clamp(pdfvalues::NumberOf(&store, params->Lookup("/CA")).value_or(FStrokeAlpha), 0.0, 1.0);
        FFillAlpha = std::clamp(pdfvalues::NumberOf(&store, params->Lookup("/ca")).value_or(FFillAlpha), 0.0, 1.0);
        if (TzpPDFObject* bm = store.ResolveFull(params->Lookup("/BM"))) {
            std::optional<TzpBlendMode> mode;
            const auto byName = [&mode, &store](TzpPDFObject* item) {
                if (const auto* n = Cast<TzpPDFNameObject>(store.ResolveFull(item)); n && !mode)
                    mode = BlendModeFromName(std::string_view(n->Value).substr(n->Value.starts_with('/') ? 1 : 0));
            };
            if (const auto* array = Cast<TzpPDFArrayObject>(bm)) {
                for (int i = 0; i < array->Count(); ++i) byName(array->Item(i));
            } else {
                byName(bm);
            }
            Graphics().SetBlendMode(mode.value_or(TzpBlendMode::Normal));
        }
        if (const TzpPDFObject* smask = store.ResolveFull(params->Lookup("/SMask"))) {
            if (const auto* dict = Cast<TzpPDFDictObject>(smask))
                FSoftMask = TzpSoftMask{dict, Multiply(TzpAffine{1, 0, 0, -1, 0, 0}, Graphics().WorldToDevice())};
            else
                FSoftMask.reset();  // /None
        }
    }
    ApplyOpacities();
}

void TzpPDFContentStreamParser::ApplyOpacities() {
    FPen->SetColor(WithAlpha(FPen->PaintColor(), AlphaByte(FStrokeAlpha)));
    FBrush->SetColor(WithAlpha(FBrush->PaintColor(), AlphaByte(FFillAlpha)));
}

}  // namespace tolvane
