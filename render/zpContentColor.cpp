// Colour operators and gs. The fill colour is the brush's, the stroke
// colour the pen's; opacities go into their alpha bytes. Colours set by
// g, rg, k (and capitals) carry the current opacity; colours set through
// sc / scn / SC / SCN are opaque.
#include <algorithm>
#include <optional>

#include "pdf/zpCstPDFDoc.h"
#include "render/zpColorSpaces.h"
#include "render/zpContentParser.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

TARGB Gray(std::uint32_t alpha, std::uint32_t v) { return MakeColor(alpha, v, v, v); }

TARGB Rgb(std::uint32_t alpha, const TzpRGBBytes& rgb) { return MakeColor(alpha, rgb.R, rgb.G, rgb.B); }

// The resource dictionary `category` of the page, or none.
const TzpPDFDictObject* PageResourceDict(TzpExProPDFDocument& document, int page, std::string_view category) {
    const TzpPDFObjectStore& store = document.Store();
    const TzpPDFDictObject* pageDict = document.PageDict(page);
    if (!pageDict) return nullptr;
    const auto* resources = Cast<TzpPDFDictObject>(store.ResolveFull(pageDict->Lookup("/Resources")));
    if (!resources) return nullptr;
    return Cast<TzpPDFDictObject>(store.ResolveFull(resources->Lookup(category)));
}

}  // namespace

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
            color = Rgb(alpha, CmykToRgb(cyan, magenta, yellow, black));
            break;
        }
        default: return;
    }
    if (op == G || op == RG || op == K)
        FPen->SetColor(color);
    else
        FBrush->SetColor(color);
}

void TzpPDFContentStreamParser::SetColorSpace(bool stroke) {
    const std::string name(PopOperand());
    TzpColorSpaceFlags& flags = stroke ? FStrokeSpace : FFillSpace;
    TzpDeviceSpace space = DeviceSpaceFromName(std::string_view(name).substr(std::min<std::size_t>(1, name.size())));
    if (space == TzpDeviceSpace::None) {
        const TzpColorSpaceResolution resolved = ResolveColorSpaceName(*FDocument, name, FPageNo);
        FSeparation = resolved.Separation;
        space = resolved.Space;
        if (space == TzpDeviceSpace::None) flags.Clear();
    }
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
    if (flags.Gray) {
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
            color = Rgb(255, CmykBytesToRgb(c, m, y, k));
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

// gs: /CA and /ca of an ExtGState resource (given by reference); every
// other entry is ignored. The opacities are then applied to the present
// colours, also when nothing was found.
void TzpPDFContentStreamParser::SetExtGState() {
    const std::string name(PopOperand());
    if (const TzpPDFDictObject* states = PageResourceDict(*FDocument, FPageNo, "/ExtGState")) {
        const TzpPDFObjectStore& store = FDocument->Store();
        TzpPDFObject* entry = states->Lookup(name);
        const auto* params = entry && entry->IsReference() ? Cast<TzpPDFDictObject>(store.ResolveFull(entry)) : nullptr;
        if (params) {
            const TzpPDFObject* stroke = store.ResolveFull(params->Lookup("/CA"));
            if (const auto* r = Cast<TzpPDFRealObject>(stroke))
                FStrokeAlpha = r->Value;
            else if (const auto* i = Cast<TzpPDFIntegerObject>(stroke))
                FStrokeAlpha = i->Value;
            else if (const auto* l = Cast<TzpPDFInt64Object>(stroke))
                FStrokeAlpha = static_cast<double>(l->Value);
            const TzpPDFObject* fill = store.ResolveFull(params->Lookup("/ca"));
            if (const auto* r = Cast<TzpPDFRealObject>(fill))
                FFillAlpha = r->Value;
            else if (const auto* i = Cast<TzpPDFIntegerObject>(fill))
                FFillAlpha = i->Value;
        }
    }
    ApplyOpacities();
}

void TzpPDFContentStreamParser::ApplyOpacities() {
    FPen->SetColor(WithAlpha(FPen->PaintColor(), AlphaByte(FStrokeAlpha)));
    FBrush->SetColor(WithAlpha(FBrush->PaintColor(), AlphaByte(FFillAlpha)));
}

}  // namespace tolvane
