/*
 * Builds, from a PDF colour space object, a converter that turns component values, or packed rows
 * of component bytes, into RGB. LoadColorConverter resolves the object and picks a builder by the
 * bare name or by the array's first name. Each builder returns one of the concrete converters, or
 * null for a space that is unknown or badly formed. Indexed, Separation, DeviceN and ICCBased
 * build their base or alternate space by calling LoadColorConverter again with depth plus one.
 * Transforms come from the source's TzpColorManagement when there is one; otherwise device
 * formulas are used. The base ConvertBytes runs each pixel through ToRGB, and subclasses replace
 * it with bulk paths.
 */
#include "render/content/zpColorConverter.h"

#include <algorithm>
#include <cmath>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

namespace {

// Gray, RGB or CMYK converted by direct byte arithmetic. CMYK goes through FCmyk when the system
// profile gave a transform, else through the CmykToRgb formulas. Every space other than Gray and
// CMYK is handled as three RGB components.
class TzpDeviceConverter final : public TzpColorConverter {
public:
    TzpDeviceConverter(TzpDeviceSpace space, TzpColorTransformPtr cmyk) : FSpace(space), FCmyk(std::move(cmyk)) {}
    int Components() const override {
        switch (FSpace) {
            case TzpDeviceSpace::Gray: return 1;
            case TzpDeviceSpace::CMYK: return 4;
            default: return 3;
        }
    }
    // c must hold at least Components() values. Gray repeats its one byte in R, G and B, so a gray
    // of 0.5 becomes the same byte in all three channels.
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        switch (FSpace) {
            case TzpDeviceSpace::Gray: {
                const std::uint8_t v = ComponentByte(c[0]);
                return {v, v, v};
            }
            case TzpDeviceSpace::CMYK: return FCmyk ? FCmyk->ToRGB(c.first(4)) : CmykToRgb(c[0], c[1], c[2], c[3]);
            default: return {ComponentByte(c[0]), ComponentByte(c[1]), ComponentByte(c[2])};
        }
    }
    // in advances by Components() bytes per pixel: 1 for Gray, 4 for CMYK and 3 otherwise.
    void ConvertBytes(const std::uint8_t* in, TzpPixel* out, std::size_t count) const override {
        switch (FSpace) {
            case TzpDeviceSpace::Gray:
                for (std::size_t i = 0; i < count; ++i) out[i] = MakePixel(in[i], in[i], in[i]);
                return;
            case TzpDeviceSpace::CMYK:
                if (FCmyk) {
                    FCmyk->Convert(in, out, count);
                } else {
                    for (std::size_t i = 0; i < count; ++i, in += 4) {
                        const TzpRGBBytes rgb = CmykBytesToRgb(in[0], in[1], in[2], in[3]);
                        out[i] = MakePixel(rgb.R, rgb.G, rgb.B);
                    }
                }
                return;
            default:
                for (std::size_t i = 0; i < count; ++i, in += 3) out[i] = MakePixel(in[0], in[1], in[2]);
        }
    }
    // CMYK bytes always need converting, whether or not a profile was found.
    bool IsPlainDevice() const override { return FSpace != TzpDeviceSpace::CMYK; }

private:
    TzpDeviceSpace FSpace;
    TzpColorTransformPtr FCmyk;
};

// A space converted through one colour-managed transform (ICC profile,
// CalGray, CalRGB).
class TzpManagedConverter final : public TzpColorConverter {
public:
    // FTransform is dereferenced without a check by every method. The builders in this file
    // construct this class only after testing the transform for null.
    explicit TzpManagedConverter(TzpColorTransformPtr transform) : FTransform(std::move(transform)) {}
    int Components() const override { return FTransform->Components(); }
    TzpRGBBytes ToRGB(std::span<const double> c) const override { return FTransform->ToRGB(c); }
    void ConvertBytes(const std::uint8_t* in, TzpPixel* out, std::size_t count) const override {
        FTransform->Convert(in, out, count);
    }

private:
    TzpColorTransformPtr FTransform;
};

// CIE L*a*b* in the space's a*, b* range, relative to its white point:
// through a colour-managed transform, else to sRGB with the white point
// taken as D65 white.
class TzpLabConverter final : public TzpColorConverter {
public:
    TzpLabConverter(std::array<double, 4> range, TzpColorTransformPtr transform)
        : FRange(range), FTransform(std::move(transform)) {}
    int Components() const override { return 3; }
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        // L* is clamped to 0..100, and a* and b* to the space's /Range, so an operand outside the
        // range lands on its nearest edge.
        const double lab[3] = {std::clamp(c[0], 0.0, 100.0), std::clamp(c[1], FRange[0], FRange[1]),
                               std::clamp(c[2], FRange[2], FRange[3])};
        if (FTransform) return FTransform->ToRGB(lab);
        // Without a managed transform, Lab becomes XYZ through the inverse CIE function, with X
        // and Z scaled by a D65 white, and XYZ then becomes linear sRGB through the sRGB matrix.
        // For L* 100 and a* = b* = 0, fy is 1, so x = 0.9505, y = 1 and z = 1.089, and the first
        // row gives 3.0802 - 1.5372 - 0.5430 = 1.0: white.
        const double fy = (lab[0] + 16) / 116, fx = fy + lab[1] / 500, fz = fy - lab[2] / 200;
        const auto g = [](double f) { return f > 6.0 / 29 ? f * f * f : 3 * (6.0 / 29) * (6.0 / 29) * (f - 4.0 / 29); };
        const double x = 0.9505 * g(fx), y = g(fy), z = 1.089 * g(fz);
        const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                               0.0557 * x - 0.2040 * y + 1.0570 * z};
        std::uint8_t out[3];
        // Each linear channel is clamped to 0..1 and then put through the sRGB transfer curve (a
        // straight line below 0.0031308, a 1/2.4 power above) before it becomes a byte.
        for (int i = 0; i < 3; ++i) {
            const double v = std::clamp(lin[i], 0.0, 1.0);
            out[i] = ComponentByte(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
        }
        return {out[0], out[1], out[2]};
    }
    // Bytes: L* over 0..100, a* and b* over their ranges.
    void ConvertBytes(const std::uint8_t* in, TzpPixel* out, std::size_t count) const override {
        // Bytes map linearly onto each range. With the default -100..100, byte 0 gives -100, byte
        // 255 gives 100, and byte 128 gives -100 + 128 * 200 / 255, about 0.39.
        for (std::size_t i = 0; i < count; ++i, in += 3) {
            const double lab[3] = {in[0] * 100.0 / 255, FRange[0] + in[1] * (FRange[1] - FRange[0]) / 255,
                                   FRange[2] + in[2] * (FRange[3] - FRange[2]) / 255};
            const TzpRGBBytes rgb = ToRGB(lab);
            out[i] = MakePixel(rgb.R, rgb.G, rgb.B);
        }
    }

private:
    std::array<double, 4> FRange;
    TzpColorTransformPtr FTransform;
};

// Takes one component, an index into FTable. FTable holds base-space colours of
// FBase->Components() bytes each, for indices 0 through FHival.
class TzpIndexedConverter final : public TzpColorConverter {
public:
    TzpIndexedConverter(std::unique_ptr<TzpColorConverter> base, int hival, std::string table)
        : FBase(std::move(base)), FHival(hival), FTable(std::move(table)) {}
    int Components() const override { return 1; }
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        const int n = FBase->Components();
        // The index is rounded and clamped to 0..FHival. Table bytes past the table's end read as
        // 0, so a short lookup string yields the base space's zero colour for the high indices.
        // With an RGB base, index 2 reads bytes 6, 7 and 8.
        const int index = static_cast<int>(std::clamp(std::round(c[0]), 0.0, static_cast<double>(FHival)));
        double comps[32]{};
        for (int j = 0; j < n && j < 32; ++j) {
            const std::size_t at = static_cast<std::size_t>(index * n + j);
            comps[j] = at < FTable.size() ? static_cast<unsigned char>(FTable[at]) / 255.0 : 0;
        }
        return FBase->ToRGB({comps, static_cast<std::size_t>(n)});
    }
    // Each byte is the raw index and is not scaled by 255. Every pixel goes through ToRGB one at a
    // time.
    void ConvertBytes(const std::uint8_t* in, TzpPixel* out, std::size_t count) const override {
        for (std::size_t i = 0; i < count; ++i) {
            const double index = in[i];
            const TzpRGBBytes rgb = ToRGB({&index, 1});
            out[i] = MakePixel(rgb.R, rgb.G, rgb.B);
        }
    }

private:
    std::unique_ptr<TzpColorConverter> FBase;
    int FHival;
    std::string FTable;
};

// Separation and DeviceN: the tint transform into the alternate space.
// Pixels of one colorant go through a table of its 256 tints; those of
// several through the function one by one (a run of equal pixels once) and
// the alternate space in bulk.
class TzpTintConverter final : public TzpColorConverter {
public:
    // With a single colorant, all 256 tint bytes go through the tint function once, and the
    // results are converted in one bulk call. ConvertBytes then becomes a table lookup. With
    // several colorants FTable stays empty, and that empty table selects the per-pixel path.
    TzpTintConverter(int components, std::unique_ptr<TzpPDFFunction> tint, std::unique_ptr<TzpColorConverter> alt)
        : FComponents(components), FTint(std::move(tint)), FAlternate(std::move(alt)) {
        if (FComponents != 1) return;
        FTable.resize(256);
        const int n = FAlternate->Components();
        std::vector<std::uint8_t> bytes(256 * static_cast<std::size_t>(n));
        for (int t = 0; t < 256; ++t) AlternateBytes({}, t, &bytes[static_cast<std::size_t>(t) * static_cast<std::size_t>(n)]);
        FAlternate->ConvertBytes(bytes.data(), FTable.data(), 256);
    }
    int Components() const override { return FComponents; }
    // The tint function gets at most FComponents inputs. Its outputs, capped at 32, are converted
    // in the alternate space.
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        double out[32]{};
        const int n = std::min(FAlternate->Components(), 32);
        FTint->Evaluate(c.first(std::min<std::size_t>(c.size(), static_cast<std::size_t>(FComponents))),
                        {out, static_cast<std::size_t>(n)});
        return FAlternate->ToRGB({out, static_cast<std::size_t>(n)});
    }
    void ConvertBytes(const std::uint8_t* in, TzpPixel* out, std::size_t count) const override {
        if (!FTable.empty()) {
            for (std::size_t i = 0; i < count; ++i) out[i] = FTable[in[i]];
            return;
        }
        // Each pixel of m bytes becomes n alternate-space bytes. A pixel equal to the one before
        // it copies that pixel's bytes instead of calling the tint function, so a run of one flat
        // colour costs a single evaluation. All rows are then converted in one bulk call.
        const auto n = static_cast<std::size_t>(FAlternate->Components());
        const auto m = static_cast<std::size_t>(FComponents);
        std::vector<std::uint8_t> bytes(count * n);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* pixel = in + i * m;
            if (i > 0 && std::equal(pixel, pixel + m, pixel - m))
                std::copy_n(&bytes[(i - 1) * n], n, &bytes[i * n]);
            else
                AlternateBytes({pixel, m}, -1, &bytes[i * n]);
        }
        FAlternate->ConvertBytes(bytes.data(), out, count);
    }

private:
    // The alternate space's bytes of one pixel (tint >= 0: the single
    // colorant's byte, else the pixel's bytes).
    void AlternateBytes(std::span<const std::uint8_t> pixel, int tint, std::uint8_t* out) const {
        // The function always receives FComponents inputs, and the inputs that are not filled stay
        // 0. A tint of 255 gives an input of 1.0, the full colorant.
        double in[32]{}, result[32]{};
        if (tint >= 0)
            in[0] = tint / 255.0;
        else
            for (std::size_t c = 0; c < pixel.size() && c < 32; ++c) in[c] = pixel[c] / 255.0;
        const int n = std::min(FAlternate->Components(), 32);
        FTint->Evaluate({in, static_cast<std::size_t>(FComponents)}, {result, static_cast<std::size_t>(n)});
        for (int c = 0; c < n; ++c) out[c] = ComponentByte(result[c]);
    }

    int FComponents;
    std::unique_ptr<TzpPDFFunction> FTint;
    std::unique_ptr<TzpColorConverter> FAlternate;
    std::vector<TzpPixel> FTable;  // one colorant: the pixel of each tint byte
};

// As bare names, CalGray and CalRGB have no parameters and convert as their device spaces. Only
// DeviceCMYK is given the managed CMYK transform. Any other name, Pattern included, gives null.
std::unique_ptr<TzpColorConverter> ByName(std::string_view name, TzpColorManagement* colors) {
    if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return DeviceColorConverter(TzpDeviceSpace::Gray);
    if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return DeviceColorConverter(TzpDeviceSpace::RGB);
    if (name == "/DeviceCMYK" || name == "/CMYK") return DeviceColorConverter(TzpDeviceSpace::CMYK, colors);
    return nullptr;
}

// Three numbers of a dictionary entry (a white point, gammas), or fallback.
std::array<double, 3> Triple(const TzpPDFObjectStore* store, const TzpPDFDictObject* dict, std::string_view key,
                             std::array<double, 3> fallback) {
    // Only an array of exactly three entries is read. An entry that is not a number keeps that
    // slot's fallback value.
    const TzpPDFArrayObject* a = dict ? pdfvalues::ArrayOf(store, dict->Lookup(key)) : nullptr;
    if (!a || a->Count() != 3) return fallback;
    for (int i = 0; i < 3; ++i)
        fallback[static_cast<std::size_t>(i)] = pdfvalues::NumberOf(store, a->Item(i)).value_or(fallback[static_cast<std::size_t>(i)]);
    return fallback;
}

// CalGray and CalRGB by their white point, gamma and matrix.
std::unique_ptr<TzpColorConverter> CalConverter(const TzpFunctionSource& source, const TzpPDFObject* params,
                                                bool rgb) {
    // Without colour management the space converts as its device space. The white point defaults
    // to D65. A CalRGB /Matrix is used only when it has nine entries, with non-numbers read as 0;
    // otherwise the identity is used.
    if (!source.Colors) return DeviceColorConverter(rgb ? TzpDeviceSpace::RGB : TzpDeviceSpace::Gray);
    const TzpPDFDictObject* dict = pdfvalues::DictOf(source.Store, params);
    const std::array<double, 3> white = Triple(source.Store, dict, "/WhitePoint", {0.9505, 1.0, 1.089});
    TzpColorTransformPtr transform;
    if (rgb) {
        std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (const TzpPDFArrayObject* m = dict ? pdfvalues::ArrayOf(source.Store, dict->Lookup("/Matrix")) : nullptr;
            m && m->Count() == 9)
            for (int i = 0; i < 9; ++i)
                matrix[static_cast<std::size_t>(i)] = pdfvalues::NumberOf(source.Store, m->Item(i)).value_or(0);
        transform = source.Colors->CalRGB(white, Triple(source.Store, dict, "/Gamma", {1, 1, 1}), matrix);
    } else {
        const double gamma = dict ? pdfvalues::NumberOf(source.Store, dict->Lookup("/Gamma")).value_or(1) : 1;
        transform = source.Colors->CalGray(white, gamma);
    }
    // When the transform could not be made, the device space is used as well.
    if (!transform) return DeviceColorConverter(rgb ? TzpDeviceSpace::RGB : TzpDeviceSpace::Gray);
    return std::make_unique<TzpManagedConverter>(std::move(transform));
}

// Tries three things in turn. First the embedded profile, when /N is 1, 3 or 4 and both colour
// management and a decoder exist. Then /Alternate, kept only if its component count equals /N or
// /N is absent. Then the device space for /N. A missing /N counts as 3.
std::unique_ptr<TzpColorConverter> IccConverter(const TzpFunctionSource& source, const TzpPDFObject* profile,
                                                int depth) {
    const TzpPDFObjectStore* store = source.Store;
    const TzpPDFStreamObject* stream = pdfvalues::StreamOf(store, profile);
    if (!stream || !stream->Dict) return nullptr;
    const std::int64_t n = pdfvalues::IntegerOf(store, stream->Dict->Lookup("/N")).value_or(3);
    if (source.Colors && source.Decode && (n == 1 || n == 3 || n == 4)) {
        Bytes data;
        try {
            data = source.Decode(*stream);
        } catch (const Exception&) {
            data.clear();  // a damaged profile stream: the alternate space below
        }
        if (auto transform = source.Colors->Profile(data, static_cast<int>(n)))
            return std::make_unique<TzpManagedConverter>(std::move(transform));
    }
    // An alternate that does not match /N is dropped, so the converter always has the count /N
    // declares. For example, /N 4 with /Alternate /DeviceRGB falls through to DeviceCMYK.
    if (const TzpPDFObject* alternate = stream->Dict->Lookup("/Alternate"))
        if (auto converter = LoadColorConverter(source, alternate, depth + 1);
            converter && (converter->Components() == n || !stream->Dict->Lookup("/N")))
            return converter;
    // Any /N other than 1 and 4 draws as RGB, including 2 and values below 1.
    switch (n) {
        case 1: return DeviceColorConverter(TzpDeviceSpace::Gray);
        case 4: return DeviceColorConverter(TzpDeviceSpace::CMYK, source.Colors);
        default: return DeviceColorConverter(TzpDeviceSpace::RGB);
    }
}

// /Range is used only when it has four entries. A non-number entry keeps its default in -100..100.
std::unique_ptr<TzpColorConverter> LabConverter(const TzpFunctionSource& source, const TzpPDFObject* params) {
    const TzpPDFDictObject* dict = pdfvalues::DictOf(source.Store, params);
    std::array<double, 4> range{-100, 100, -100, 100};
    if (const TzpPDFArrayObject* r = dict ? pdfvalues::ArrayOf(source.Store, dict->Lookup("/Range")) : nullptr;
        r && r->Count() == 4)
        for (int i = 0; i < 4; ++i)
            range[static_cast<std::size_t>(i)] = pdfvalues::NumberOf(source.Store, r->Item(i)).value_or(range[static_cast<std::size_t>(i)]);
    return std::make_unique<TzpLabConverter>(range, source.Colors ? source.Colors->Lab() : nullptr);
}

// The array is [/Indexed base hival lookup]. A hival outside 0..255, or a base space that cannot
// be loaded, gives null. The lookup is either a stream, decoded only when a decoder is given, or a
// string.
std::unique_ptr<TzpColorConverter> IndexedConverter(const TzpFunctionSource& source, const TzpPDFArrayObject& a,
                                                    int depth) {
    auto base = LoadColorConverter(source, a.Item(1), depth + 1);
    const auto hival = pdfvalues::IntegerOf(source.Store, a.Item(2));
    if (!base || !hival || *hival < 0 || *hival > 255) return nullptr;
    const TzpPDFObject* lookup = pdfvalues::Resolve(source.Store, a.Item(3));
    std::string table;
    if (const auto* stream = Cast<TzpPDFStreamObject>(lookup)) {
        if (source.Decode) {
            const Bytes data = source.Decode(*stream);
            table.assign(data.begin(), data.end());
        }
    } else {
        table = pdfvalues::StringBytesOf(source.Store, lookup);
    }
    return std::make_unique<TzpIndexedConverter>(std::move(base), static_cast<int>(*hival), std::move(table));
}

// Separation has one colorant. DeviceN has as many colorants as its names array, from 1 to 32. The
// tint function must take exactly that many inputs, or the space is refused.
std::unique_ptr<TzpColorConverter> TintConverter(const TzpFunctionSource& source, const TzpPDFArrayObject& a,
                                                 bool deviceN, int depth) {
    int components = 1;
    if (deviceN) {
        const TzpPDFArrayObject* names = pdfvalues::ArrayOf(source.Store, a.Item(1));
        if (!names || names->Count() == 0 || names->Count() > 32) return nullptr;
        components = names->Count();
    }
    auto alternate = LoadColorConverter(source, a.Item(2), depth + 1);
    auto tint = LoadPDFFunction(source, a.Item(3), 1);
    if (!alternate || !tint || tint->Inputs() != components) return nullptr;
    return std::make_unique<TzpTintConverter>(components, std::move(tint), std::move(alternate));
}

}  // namespace

// Components() is clamped to 1..32 to fit comps. Each byte becomes byte / 255 before ToRGB, so 255
// gives 1.0 and 0 gives 0.0.
void TzpColorConverter::ConvertBytes(const std::uint8_t* in, TzpPixel* out, std::size_t count) const {
    const auto n = static_cast<std::size_t>(std::clamp(Components(), 1, 32));
    double comps[32]{};
    for (std::size_t i = 0; i < count; ++i, in += n) {
        for (std::size_t c = 0; c < n; ++c) comps[c] = in[c] / 255.0;
        const TzpRGBBytes rgb = ToRGB({comps, n});
        out[i] = MakePixel(rgb.R, rgb.G, rgb.B);
    }
}

std::unique_ptr<TzpColorConverter> ManagedColorConverter(TzpColorTransformPtr transform) {
    return std::make_unique<TzpManagedConverter>(std::move(transform));
}

// A space of None becomes RGB. Only CMYK asks colors for a transform, and that lookup happens once
// per TzpColorManagement object.
std::unique_ptr<TzpColorConverter> DeviceColorConverter(TzpDeviceSpace space, TzpColorManagement* colors) {
    if (space == TzpDeviceSpace::None) space = TzpDeviceSpace::RGB;
    TzpColorTransformPtr cmyk = space == TzpDeviceSpace::CMYK && colors ? colors->DeviceCMYK() : nullptr;
    return std::make_unique<TzpDeviceConverter>(space, std::move(cmyk));
}

// depth counts nesting through base and alternate spaces. Past kMaxFunctionDepth it throws
// ELimitExceeded instead of returning null. An array whose family name is not one of the listed
// ones goes to ByName, so [/DeviceRGB] converts like /DeviceRGB.
std::unique_ptr<TzpColorConverter> LoadColorConverter(const TzpFunctionSource& source, const TzpPDFObject* space,
                                                      int depth) {
    if (depth > kMaxFunctionDepth) throw ELimitExceeded(LimitMessage("colour spaces nested", kMaxFunctionDepth));
    const TzpPDFObject* resolved = pdfvalues::Resolve(source.Store, space);
    if (const auto* name = Cast<TzpPDFNameObject>(resolved)) return ByName(name->Value, source.Colors);
    const auto* array = Cast<TzpPDFArrayObject>(resolved);
    if (!array || array->Count() == 0) return nullptr;
    const std::string_view family = pdfvalues::NameOf(source.Store, array->Item(0));
    if (family == "/ICCBased") return IccConverter(source, array->Item(1), depth);
    if (family == "/Lab") return LabConverter(source, array->Item(1));
    if (family == "/Indexed" || family == "/I") return IndexedConverter(source, *array, depth);
    if (family == "/Separation") return TintConverter(source, *array, false, depth);
    if (family == "/DeviceN") return TintConverter(source, *array, true, depth);
    if (family == "/CalRGB" || family == "/CalGray") return CalConverter(source, array->Item(1), family == "/CalRGB");
    return ByName(family, source.Colors);
}

}  // namespace tolvane
