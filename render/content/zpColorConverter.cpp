#include "render/content/zpColorConverter.h"

#include <algorithm>
#include <cmath>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

namespace {

class TzpDeviceConverter final : public TzpColorConverter {
public:
    explicit TzpDeviceConverter(TzpDeviceSpace space) : FSpace(space) {}
    int Components() const override {
        switch (FSpace) {
            case TzpDeviceSpace::Gray: return 1;
            case TzpDeviceSpace::CMYK: return 4;
            default: return 3;
        }
    }
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        switch (FSpace) {
            case TzpDeviceSpace::Gray: {
                const std::uint8_t v = ComponentByte(c[0]);
                return {v, v, v};
            }
            case TzpDeviceSpace::CMYK: return CmykToRgb(c[0], c[1], c[2], c[3]);
            default: return {ComponentByte(c[0]), ComponentByte(c[1]), ComponentByte(c[2])};
        }
    }

private:
    TzpDeviceSpace FSpace;
};

// CIE L*a*b* with the space's white point, to sRGB (D65, no adaptation).
class TzpLabConverter final : public TzpColorConverter {
public:
    explicit TzpLabConverter(std::array<double, 3> white) : FWhite(white) {}
    int Components() const override { return 3; }
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        const double fy = (c[0] + 16) / 116, fx = fy + c[1] / 500, fz = fy - c[2] / 200;
        const auto g = [](double f) { return f > 6.0 / 29 ? f * f * f : 3 * (6.0 / 29) * (6.0 / 29) * (f - 4.0 / 29); };
        const double x = FWhite[0] * g(fx), y = FWhite[1] * g(fy), z = FWhite[2] * g(fz);
        const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                               0.0557 * x - 0.2040 * y + 1.0570 * z};
        std::uint8_t out[3];
        for (int i = 0; i < 3; ++i) {
            const double v = std::clamp(lin[i], 0.0, 1.0);
            out[i] = ComponentByte(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
        }
        return {out[0], out[1], out[2]};
    }

private:
    std::array<double, 3> FWhite;
};

class TzpIndexedConverter final : public TzpColorConverter {
public:
    TzpIndexedConverter(std::unique_ptr<TzpColorConverter> base, int hival, std::string table)
        : FBase(std::move(base)), FHival(hival), FTable(std::move(table)) {}
    int Components() const override { return 1; }
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        const int n = FBase->Components();
        const int index = static_cast<int>(std::clamp(std::round(c[0]), 0.0, static_cast<double>(FHival)));
        double comps[32]{};
        for (int j = 0; j < n && j < 32; ++j) {
            const std::size_t at = static_cast<std::size_t>(index * n + j);
            comps[j] = at < FTable.size() ? static_cast<unsigned char>(FTable[at]) / 255.0 : 0;
        }
        return FBase->ToRGB({comps, static_cast<std::size_t>(n)});
    }

private:
    std::unique_ptr<TzpColorConverter> FBase;
    int FHival;
    std::string FTable;
};

// Separation and DeviceN: the tint transform into the alternate space.
class TzpTintConverter final : public TzpColorConverter {
public:
    TzpTintConverter(int components, std::unique_ptr<TzpPDFFunction> tint, std::unique_ptr<TzpColorConverter> alt)
        : FComponents(components), FTint(std::move(tint)), FAlternate(std::move(alt)) {}
    int Components() const override { return FComponents; }
    TzpRGBBytes ToRGB(std::span<const double> c) const override {
        double out[32]{};
        const int n = std::min(FAlternate->Components(), 32);
        FTint->Evaluate(c.first(std::min<std::size_t>(c.size(), static_cast<std::size_t>(FComponents))),
                        {out, static_cast<std::size_t>(n)});
        return FAlternate->ToRGB({out, static_cast<std::size_t>(n)});
    }

private:
    int FComponents;
    std::unique_ptr<TzpPDFFunction> FTint;
    std::unique_ptr<TzpColorConverter> FAlternate;
};

std::unique_ptr<TzpColorConverter> ByName(std::string_view name) {
    if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return DeviceColorConverter(TzpDeviceSpace::Gray);
    if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return DeviceColorConverter(TzpDeviceSpace::RGB);
    if (name == "/DeviceCMYK" || name == "/CMYK") return DeviceColorConverter(TzpDeviceSpace::CMYK);
    return nullptr;
}

std::unique_ptr<TzpColorConverter> IccConverter(const TzpFunctionSource& source, const TzpPDFObject* profile,
                                                int depth) {
    const TzpPDFObjectStore* store = source.Store;
    const TzpPDFStreamObject* stream = pdfvalues::StreamOf(store, profile);
    if (!stream || !stream->Dict) return nullptr;
    if (const TzpPDFObject* alternate = stream->Dict->Lookup("/Alternate"))
        if (auto converter = LoadColorConverter(source, alternate, depth + 1)) return converter;
    switch (pdfvalues::IntegerOf(store, stream->Dict->Lookup("/N")).value_or(3)) {
        case 1: return DeviceColorConverter(TzpDeviceSpace::Gray);
        case 4: return DeviceColorConverter(TzpDeviceSpace::CMYK);
        default: return DeviceColorConverter(TzpDeviceSpace::RGB);
    }
}

std::unique_ptr<TzpColorConverter> LabConverter(const TzpFunctionSource& source, const TzpPDFObject* params) {
    std::array<double, 3> white{0.9505, 1.0, 1.089};
    if (const TzpPDFDictObject* dict = pdfvalues::DictOf(source.Store, params))
        if (const TzpPDFArrayObject* w = pdfvalues::ArrayOf(source.Store, dict->Lookup("/WhitePoint"));
            w && w->Count() == 3)
            for (int i = 0; i < 3; ++i)
                white[static_cast<std::size_t>(i)] = pdfvalues::NumberOf(source.Store, w->Item(i)).value_or(1);
    return std::make_unique<TzpLabConverter>(white);
}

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

std::unique_ptr<TzpColorConverter> DeviceColorConverter(TzpDeviceSpace space) {
    return std::make_unique<TzpDeviceConverter>(space == TzpDeviceSpace::None ? TzpDeviceSpace::RGB : space);
}

std::unique_ptr<TzpColorConverter> LoadColorConverter(const TzpFunctionSource& source, const TzpPDFObject* space,
                                                      int depth) {
    if (depth > kMaxFunctionDepth) throw ELimitExceeded(LimitMessage("colour spaces nested", kMaxFunctionDepth));
    const TzpPDFObject* resolved = pdfvalues::Resolve(source.Store, space);
    if (const auto* name = Cast<TzpPDFNameObject>(resolved)) return ByName(name->Value);
    const auto* array = Cast<TzpPDFArrayObject>(resolved);
    if (!array || array->Count() == 0) return nullptr;
    const std::string_view family = pdfvalues::NameOf(source.Store, array->Item(0));
    if (family == "/ICCBased") return IccConverter(source, array->Item(1), depth);
    if (family == "/Lab") return LabConverter(source, array->Item(1));
    if (family == "/Indexed" || family == "/I") return IndexedConverter(source, *array, depth);
    if (family == "/Separation") return TintConverter(source, *array, false, depth);
    if (family == "/DeviceN") return TintConverter(source, *array, true, depth);
    return ByName(family);
}

}  // namespace tolvane
