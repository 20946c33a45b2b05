// Colour spaces of images.
#include "render/images/zpImageColorSpace.h"

#include <algorithm>
#include <string_view>

#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFObjects.h"
#include "pdf/zpPDFValues.h"
#include "render/content/zpColorManagement.h"
#include "render/images/zpImageFilters.h"

namespace tolvane {

namespace {

// Colour spaces nest (Indexed over ICCBased with an alternate, names
// through the resources); a loop of names must end.
constexpr int kMaxColorSpaceDepth = 8;

// Resolves a /ColorSpace value by recursion, passing a depth that each nested step raises by one.
// A failure stores its reason through FProblem when that is not null and returns nullopt. IccBased
// points FProblem at a local string for a while, so the reason a caller receives depends on which
// calls can still write it.
class TResolver {
public:
    TResolver(const TzpImageContext& context, std::string* problem) : FContext(context), FProblem(problem) {}

    // References are resolved before the type is checked, so an indirect name or array works like
    // a direct one. Depths 0 to 8 are allowed. A resource name that maps to itself climbs one
    // level per lookup and fails at depth 9 instead of looping forever.
    std::optional<TzpImageColorSpace> Space(const TzpPDFObject* value, int depth) {
        if (depth > kMaxColorSpaceDepth) return Fail("colour space nested too deeply");
        value = Resolve(value);
        if (const auto* name = Cast<TzpPDFNameObject>(value)) return Named(name->Value, depth);
        if (const auto* array = Cast<TzpPDFArrayObject>(value)) return Family(*array, depth);
        return Fail("no usable /ColorSpace");
    }

private:
    const TzpPDFObject* Resolve(const TzpPDFObject* object) const { return pdfvalues::Resolve(FContext.Store, object); }

    // Each call overwrites any earlier reason. Callers that pass a nullopt straight up, as Indexed
    // does for its base, keep the innermost reason.
    std::optional<TzpImageColorSpace> Fail(std::string why) {
        if (FProblem) *FProblem = std::move(why);
        return std::nullopt;
    }

    // Bare CalGray and CalRGB names carry no parameters, so they map straight to device gray and
    // RGB with no converter. Any name not listed here is looked up in the resources' colour space
    // dictionary and resolved one level deeper.
    std::optional<TzpImageColorSpace> Named(std::string_view name, int depth) {
        if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return TzpImageColorSpace::Gray();
        if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return TzpImageColorSpace::RGB();
        if (name == "/DeviceCMYK" || name == "/CMYK") return DeviceImageSpace(4, FContext);
        if (name == "/Pattern") return Fail("an image cannot use the Pattern colour space");
        if (FContext.ColorSpaces) {
            if (TzpPDFObject* entry = FContext.ColorSpaces->Lookup(name)) return Space(entry, depth + 1);
        }
        return Fail("unknown colour space " + std::string(name));
    }

    // Item 0 must resolve to a name. Families not listed here go to Named, so [/DeviceRGB]
    // resolves like /DeviceRGB and [/Pattern] fails the same way /Pattern does.
    std::optional<TzpImageColorSpace> Family(const TzpPDFArrayObject& array, int depth) {
        const auto* first = Cast<TzpPDFNameObject>(Resolve(array.Item(0)));
        if (!first) return Fail("colour space array without a family name");
        const std::string& family = first->Value;
        if (family == "/ICCBased") return Converted(array, IccBased(array, depth));
        if (family == "/Indexed" || family == "/I") return Indexed(array, depth);
        if (family == "/Lab") return Converted(array, Lab(array));
        if (family == "/CalRGB") return Converted(array, TzpImageColorSpace::RGB());
        if (family == "/CalGray") return Converted(array, TzpImageColorSpace::Gray());
        if (family == "/Separation")
            return Converted(array, TzpImageColorSpace::Make(TzpImageColorFamily::Separation, 1));
        if (family == "/DeviceN") {
            const auto* names = Cast<TzpPDFArrayObject>(Resolve(array.Item(1)));
            const int n = names ? names->Count() : 0;
            // The colorant count must be between 1 and kMaxImageComponents. A missing or non-array
            // names entry counts as 0 and fails.
            if (n < 1 || n > kMaxImageComponents) return Fail("DeviceN space without colorant names");
            // A DeviceN space with one colorant becomes a one-component Separation space.
            if (n == 1) return Converted(array, TzpImageColorSpace::Make(TzpImageColorFamily::Separation, 1));
            return Converted(array, TzpImageColorSpace::Make(TzpImageColorFamily::DeviceN, n));
        }
        // [/DeviceRGB], [/CalRGB <<...>>] and the like.
        return Named(family, depth);
    }

    // The space with the converter the array loads to (profile, CIE
    // parameters, tint transform) when it loads with as many components;
    // otherwise the space as it was resolved.
    std::optional<TzpImageColorSpace> Converted(const TzpPDFArrayObject& array, std::optional<TzpImageColorSpace> cs) {
        // A failed resolution passes through untouched, with its reason already recorded.
        if (!cs) return cs;
        const TzpPDFObjectStore* store = FContext.Store;
        const std::size_t maxSize = FContext.MaxStreamSize;
        // Streams the converter loads (profiles, tint functions) are decoded through the image
        // filter chain as a 1 by 1 image. Encodings other than samples, such as JPEG, come back as
        // empty bytes.
        TzpFunctionSource source{store,
                                 [store, maxSize](const TzpPDFStreamObject& stream) {
                                     if (!stream.Data || !stream.Dict) return Bytes();
                                     TzpImageData data = DecodeImageFilters(stream.Data->Data(), stream.Dict->Lookup("/Filter"),
                                                                            stream.Dict->Lookup("/DecodeParms"), store, 1, 1, maxSize);
                                     return data.Encoding == TzpImageEncoding::Samples ? std::move(data.Data) : Bytes();
                                 },
                                 FContext.Colors};
        std::shared_ptr<const TzpColorConverter> converter;
        // Any Exception from loading is caught here, so the space is still returned without a
        // converter.
        try {
            converter = LoadColorConverter(source, &array);
        } catch (const Exception&) {
            converter = nullptr;  // spaces nested too deeply: the family's formula
        }
        // A converter is kept only when it does real work and matches the space's component count.
        // For example, a 3-component profile on an RGB space is attached, but one whose load gives
        // 4 components on that space is dropped.
        if (converter && !converter->IsPlainDevice() && converter->Components() == cs->Components)
            cs->Converter = std::move(converter);
        return cs;
    }

    // /N counts only as a direct or referenced integer; otherwise it stays 0, meaning unknown.
    std::optional<TzpImageColorSpace> IccBased(const TzpPDFArrayObject& array, int depth) {
        const auto* profile = Cast<TzpPDFStreamObject>(Resolve(array.Item(1)));
        if (!profile || !profile->Dict) return Fail("ICCBased space without a profile stream");
        std::int64_t n = 0;
        if (const TzpPDFObject* value = Resolve(profile->Dict->Lookup("/N"))) {
            if (const auto* i = Cast<TzpPDFIntegerObject>(value)) n = i->Value;
        }
        if (TzpPDFObject* alternate = profile->Dict->Lookup("/Alternate")) {
            // The alternate is resolved with FProblem pointed at a throwaway string, so its
            // failure leaves no reason behind. The saved pointer is restored before any return.
            std::string ignored;
            std::string* saved = FProblem;
            FProblem = &ignored;
            auto space = Space(alternate, depth + 1);
            FProblem = saved;
            // The alternate is taken if it resolves, is not Indexed, and has /N components (any
            // count when /N is 0). For example, /N 3 with /Alternate /DeviceGray has 1 component
            // against 3, so the code falls through to RGB.
            if (space && (n == 0 || space->Components == n) && space->Family != TzpImageColorFamily::Indexed)
                return space;
        }
        switch (n) {
            case 1: return TzpImageColorSpace::Gray();
            case 3: return TzpImageColorSpace::RGB();
            case 4: return DeviceImageSpace(4, FContext);
            // Any other count, including 0 with no usable alternate, fails here. An example is /N
            // 2.
            default: return Fail("ICCBased profile with /N " + std::to_string(n));
        }
    }

    // Only the first four /Range items are read, either reals or integers. An item of any other
    // type, a shorter array, or a missing dictionary keeps the default in LabRange.
    std::optional<TzpImageColorSpace> Lab(const TzpPDFArrayObject& array) {
        TzpImageColorSpace cs = TzpImageColorSpace::Make(TzpImageColorFamily::Lab, 3);
        const auto* dict = Cast<TzpPDFDictObject>(Resolve(array.Item(1)));
        const auto* range = dict ? Cast<TzpPDFArrayObject>(Resolve(dict->Lookup("/Range"))) : nullptr;
        if (range && range->Count() >= 4) {
            for (int i = 0; i < 4; ++i) {
                const TzpPDFObject* item = Resolve(range->Item(i));
                if (const auto* r = Cast<TzpPDFRealObject>(item)) cs.LabRange[i] = r->Value;
                if (const auto* k = Cast<TzpPDFIntegerObject>(item)) cs.LabRange[i] = k->Value;
            }
        }
        return cs;
    }

    // The base is resolved one level deeper, and Indexed over Indexed is refused.
    std::optional<TzpImageColorSpace> Indexed(const TzpPDFArrayObject& array, int depth) {
        if (array.Count() < 4) return Fail("Indexed space with fewer than four elements");
        auto base = Space(array.Item(1), depth + 1);
        if (!base) return std::nullopt;
        if (base->Family == TzpImageColorFamily::Indexed) return Fail("Indexed space over an Indexed base");
        const TzpPDFObject* hivalObject = Resolve(array.Item(2));
        std::int64_t hival = -1;
        if (const auto* i = Cast<TzpPDFIntegerObject>(hivalObject)) hival = i->Value;
        // A real hival is taken only in [0, 1e6), so the truncating cast stays in range. A
        // negative or larger real leaves -1 and fails.
        if (const auto* r = Cast<TzpPDFRealObject>(hivalObject); r && r->Value >= 0 && r->Value < 1e6)
            hival = static_cast<std::int64_t>(r->Value);
        if (hival < 0) return Fail("Indexed space without a valid hival");

        Bytes lookup;
        const TzpPDFObject* table = Resolve(array.Item(3));
        if (const auto* text = Cast<TzpPDFStringObject>(table)) {
            const std::string bytes = text->GetBytes();
            lookup.assign(bytes.begin(), bytes.end());
        } else if (const auto* stream = Cast<TzpPDFStreamObject>(table)) {
            if (stream->Data && stream->Dict) {
                TzpImageData data = DecodeImageFilters(stream->Data->Data(), stream->Dict->Lookup("/Filter"),
                                                       stream->Dict->Lookup("/DecodeParms"), FContext.Store, 1, 1,
                                                       FContext.MaxStreamSize);
                if (data.Encoding != TzpImageEncoding::Samples) return Fail("palette stream: " + data.Problem);
                lookup = std::move(data.Data);
            }
        } else {
            return Fail("Indexed space without a lookup table");
        }
        TzpImageColorSpace cs = TzpImageColorSpace::Make(TzpImageColorFamily::Indexed, 1);
        // Hival is capped at 255; for example, 300 becomes 255. ExpandPalette receives the capped
        // value.
        cs.HiVal = static_cast<int>(std::min<std::int64_t>(hival, 255));
        cs.Palette = ExpandPalette(lookup, *base, cs.HiVal);
        return cs;
    }

    // A reference to the caller's context: the resolver must not outlive it.
    const TzpImageContext& FContext;
    std::string* FProblem;
};

}  // namespace

// Components other than 3 and 4, including 1, 0 and negative counts, give gray. CMYK gets a device
// converter only when colour management is present and reports a device CMYK profile.
TzpImageColorSpace DeviceImageSpace(int components, const TzpImageContext& context) {
    switch (components) {
        case 3: return TzpImageColorSpace::RGB();
        case 4: {
            TzpImageColorSpace cs = TzpImageColorSpace::CMYK();
            if (context.Colors && context.Colors->DeviceCMYK())
                cs.Converter = DeviceColorConverter(TzpDeviceSpace::CMYK, context.Colors);
            return cs;
        }
        default: return TzpImageColorSpace::Gray();
    }
}

std::optional<TzpImageColorSpace> ResolveImageColorSpace(TzpPDFObject* value, const TzpImageContext& context,
                                                         std::string* problem) {
    // Each call starts a fresh resolver at depth 0.
    return TResolver(context, problem).Space(value, 0);
}

}  // namespace tolvane
