/*
 * Turns colour components into bytes, converts CMYK to RGB by subtraction, maps device-space names
 * both ways, and works out which device space a /ColorSpace resource entry stands for.
 * ResolveColorSpaceName walks from the page dictionary through /Resources and /ColorSpace, then
 * passes the entry to ResolveColorSpaceEntry. That function dispatches on the array's family name.
 * ICCBased and Separation both reach the profile stream's dictionary through ProfileDict. A
 * missing link anywhere along the way yields the default resolution: None, and not a Separation.
 */
#include "render/content/zpColorSpaces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pdf/zpCstPDFDoc.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

std::uint8_t ComponentByte(double x) {
    // NaN > 0 is false, so NaN and every value at or below 0 give 0 through this one test.
    if (!(x > 0)) return 0;  // NaN included
    if (x >= 1) return 255;
    // The rounding goes half away from zero, so 0.5 × 255 = 127.5 becomes 128.
    return static_cast<std::uint8_t>(std::lround(x * 255.0));
}

TzpRGBBytes CmykBytesToRgb(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k) {
    // The sum is capped before it is subtracted, so the result never wraps. For example, c 200
    // with k 100 gives min(255, 300) = 255 and so 0, while c 50 with k 0 gives 205.
    const auto part = [k](std::uint32_t v) { return static_cast<std::uint8_t>(255 - std::min<std::uint32_t>(255, v + k)); };
    return {part(c), part(m), part(y)};
}

TzpRGBBytes CmykToRgb(double c, double m, double y, double k) {
    // Each component is clamped and rounded to a byte first, so cyan 0.5 with no black gives R =
    // 255 − 128 = 127.
    return CmykBytesToRgb(ComponentByte(c), ComponentByte(m), ComponentByte(y), ComponentByte(k));
}

std::string_view DeviceSpaceName(TzpDeviceSpace space) {
    switch (space) {
        case TzpDeviceSpace::Gray: return "DeviceGray";
        case TzpDeviceSpace::RGB: return "DeviceRGB";
        case TzpDeviceSpace::CMYK: return "DeviceCMYK";
        case TzpDeviceSpace::None: break;
    }
    // None, and any value outside the enumeration, give an empty view.
    return {};
}

TzpDeviceSpace DeviceSpaceFromName(std::string_view name) {
    if (name == "DeviceGray") return TzpDeviceSpace::Gray;
    if (name == "DeviceRGB") return TzpDeviceSpace::RGB;
    if (name == "DeviceCMYK") return TzpDeviceSpace::CMYK;
    return TzpDeviceSpace::None;
}

namespace {

// A number of components as a device space: 1 gray, 3 RGB, any other CMYK.
TzpDeviceSpace SpaceOfCount(std::int64_t n) {
    // Every count other than 1 or 3, including 0, 2 and negative counts, is taken as CMYK.
    if (n == 1) return TzpDeviceSpace::Gray;
    if (n == 3) return TzpDeviceSpace::RGB;
    return TzpDeviceSpace::CMYK;
}

namespace pv = pdfvalues;

// The device space a named alternate stands for; none for a name that is
// no device space and for another kind.
TzpDeviceSpace AlternateSpace(const TzpPDFObjectStore& store, const TzpPDFObject* alternate) {
    const std::string_view name = pv::NameOf(&store, alternate);
    // An empty name means the object is not a name, and it maps to None. Otherwise the leading
    // slash is dropped before matching, so "/DeviceRGB" gives RGB.
    return name.empty() ? TzpDeviceSpace::None : DeviceSpaceFromName(name.substr(1));
}

// The dictionary of an ICC profile stream (array element 1), or none.
const TzpPDFDictObject* ProfileDict(const TzpPDFObjectStore& store, const TzpPDFArrayObject& array) {
    // ResolveFull follows a reference to the stream. A missing element, or one that is not a
    // stream, gives null.
    const auto* stream = Cast<TzpPDFStreamObject>(store.ResolveFull(array.Item(1)));
    return stream ? stream->Dict.get() : nullptr;
}

// An ICCBased space on its own: the /Alternate when given (a device name,
// else nothing), otherwise /N.
TzpDeviceSpace IccSpace(const TzpPDFObjectStore& store, const TzpPDFArrayObject& array) {
    const TzpPDFDictObject* profile = ProfileDict(store, array);
    if (!profile) return TzpDeviceSpace::None;
    // An /Alternate that is present but is not a device name, such as an array, gives None; it
    // does not fall back to /N.
    if (const TzpPDFObject* alternate = profile->Lookup("/Alternate")) return AlternateSpace(store, alternate);
    // /N is read only when there is no /Alternate. A non-numeric /N leaves None.
    if (const auto n = pv::TruncatedIntegerOf(&store, profile->Lookup("/N"))) return SpaceOfCount(*n);
    return TzpDeviceSpace::None;
}

// The alternate space of a Separation (array element 2).
TzpDeviceSpace SeparationSpace(const TzpPDFObjectStore& store, const TzpPDFArrayObject& array) {
    TzpPDFObject* alternate = array.Item(2);
    if (const auto* name = Cast<TzpPDFNameObject>(alternate))
        return DeviceSpaceFromName(name->GetName());
    // Only an alternate given by reference is followed. A direct array alternate gives None.
    if (alternate == nullptr || !alternate->IsReference()) return TzpDeviceSpace::None;
    const auto* space = Cast<TzpPDFArrayObject>(store.ResolveFull(alternate));
    if (!space || !Cast<TzpPDFNameObject>(space->Item(0))) return TzpDeviceSpace::None;
    // Every referenced family other than ICCBased, for example CalRGB or Lab, is taken as RGB.
    if (static_cast<const TzpPDFNameObject*>(space->Item(0))->Value != "/ICCBased") return TzpDeviceSpace::RGB;
    const TzpPDFDictObject* profile = ProfileDict(store, *space);
    // Unlike IccSpace, every failure inside a referenced ICCBased alternate falls back to RGB
    // instead of None.
    if (!profile) return TzpDeviceSpace::RGB;
    if (const TzpPDFObject* alt = profile->Lookup("/Alternate")) {
        const TzpDeviceSpace device = AlternateSpace(store, alt);
        return device != TzpDeviceSpace::None ? device : TzpDeviceSpace::RGB;
    }
    if (const auto n = pv::TruncatedIntegerOf(&store, profile->Lookup("/N"))) return SpaceOfCount(*n);
    return TzpDeviceSpace::RGB;
}

}  // namespace

TzpColorSpaceResolution ResolveColorSpaceName(TzpCustomPDFDocument& document, std::string_view name, int page) {
    const TzpPDFObjectStore& store = document.Store();
    const TzpPDFDictObject* pageDict = document.PageDict(page);
    // The name keeps its slash, because dictionary keys carry it, as "/Resources" does here.
    if (!pageDict) return {};
    const auto* resources = Cast<TzpPDFDictObject>(store.ResolveFull(pageDict->Lookup("/Resources")));
    if (!resources) return {};
    const auto* spaces = Cast<TzpPDFDictObject>(store.ResolveFull(resources->Lookup("/ColorSpace")));
    if (!spaces) return {};
    return ResolveColorSpaceEntry(store, spaces->Lookup(name));
}

TzpColorSpaceResolution ResolveColorSpaceEntry(const TzpPDFObjectStore& store, TzpPDFObject* entry) {
    TzpColorSpaceResolution result;
    const auto* array = Cast<TzpPDFArrayObject>(store.ResolveFull(entry));
    // A bare name entry, which is not an array, resolves to None on this path.
    if (!array) return result;
    const auto* family = Cast<TzpPDFNameObject>(array->Item(0));
    if (!family) return result;

    const std::string& kind = family->Value;
    if (kind == "/CalRGB") {
        result.Space = TzpDeviceSpace::RGB;
    } else if (kind == "/CalGray") {
        result.Space = TzpDeviceSpace::Gray;
    } else if (kind == "/ICCBased") {
        result.Space = IccSpace(store, *array);
    } else if (kind == "/Separation") {
        // The flag is set even when the alternate cannot be resolved, so Space may be None while
        // Separation is true.
        result.Separation = true;
        result.Space = SeparationSpace(store, *array);
    }
    // Other families, such as Indexed, DeviceN, Pattern or Lab, leave Space as None.
    return result;
}

}  // namespace tolvane
