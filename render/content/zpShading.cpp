// Loading a shading dictionary, and its colours.
#include "render/content/zpShading.h"

#include <algorithm>
#include <cmath>

#include "pdf/zpPDFValues.h"

namespace tolvane {

namespace {

using pdfvalues::ArrayOf;
using pdfvalues::NumberOf;

// The first n numbers of an array into out; false when it has fewer.
template <std::size_t N>
bool ReadNumbers(const TzpPDFObjectStore* store, const TzpPDFObject* object, std::array<double, N>& out,
                 std::size_t n = N) {
    const TzpPDFArrayObject* array = ArrayOf(store, object);
    // Fails without writing to out when the value is not an array or has fewer than n items, so
    // the caller's defaults stay intact.
    if (!array || static_cast<std::size_t>(array->Count()) < n) return false;
    // An item that is not a number is read as 0 rather than failing the whole read.
    for (std::size_t i = 0; i < n; ++i) out[i] = NumberOf(store, array->Item(static_cast<int>(i))).value_or(0);
    return true;
}

// /Function: one function, or an array of one-output functions.
std::unique_ptr<TzpPDFFunction> LoadShadingFunction(const TzpFunctionSource& source, const TzpPDFObject* object) {
    // An array is loaded as a set of one-output functions; anything else is treated as one
    // function.
    if (const TzpPDFArrayObject* array = ArrayOf(source.Store, object)) return LoadPDFFunctionArray(source, *array);
    return LoadPDFFunction(source, object);
}

}  // namespace

int TzpShading::ColorComponents() const { return Space ? Space->Components() : 0; }

TzpRGBBytes TzpShading::ColorOf(std::span<const double> values) const {
    // Zero-filled and capped at 32 components, so any component not written below reads as 0.
    double comps[32]{};
    const int n = std::min(ColorComponents(), 32);
    if (Function) {
        Function->Evaluate(values, {comps, static_cast<std::size_t>(n)});
    } else {
        // Copies only as many values as both the colour space and the input provide; for example,
        // 4 components with 3 values leaves the fourth at 0.
        for (int i = 0; i < n && static_cast<std::size_t>(i) < values.size(); ++i) comps[i] = values[static_cast<std::size_t>(i)];
    }
    // Space is dereferenced without a check; LoadShading rejects a shading without one, so
    // shadings it returns always have a colour space.
    return Space->ToRGB({comps, static_cast<std::size_t>(n)});
}

TzpRGBBytes TzpShading::MeanColor() const {
    const double t0 = T0, t1 = T1;
    // The end colours are those at T0 and T1, the start and end of the t domain.
    const TzpRGBBytes a = ColorOf({&t0, 1}), b = ColorOf({&t1, 1});
    // The mean is rounded half up: ends of 255 and 0 give (255 + 0 + 1) / 2 = 128.
    return {static_cast<std::uint8_t>((a.R + b.R + 1) / 2), static_cast<std::uint8_t>((a.G + b.G + 1) / 2),
            static_cast<std::uint8_t>((a.B + b.B + 1) / 2)};
}

std::unique_ptr<TzpShading> LoadShading(const TzpFunctionSource& source, const TzpPDFObject* object) {
    const TzpPDFObjectStore* store = source.Store;
    const TzpPDFObject* resolved = pdfvalues::Resolve(store, object);
    const auto* stream = Cast<TzpPDFStreamObject>(resolved);
    // Types 4 to 7 come as streams, and their dictionary is the stream's own; types 1 to 3 may
    // also be a plain dictionary.
    const TzpPDFDictObject* dict = stream ? stream->Dict.get() : Cast<TzpPDFDictObject>(resolved);
    if (!dict) return nullptr;

    auto shading = std::make_unique<TzpShading>();
    // A missing or non-integer /ShadingType reads as 0 and is rejected below.
    shading->Type = static_cast<int>(pdfvalues::IntegerOf(store, dict->Lookup("/ShadingType")).value_or(0));
    shading->Space = LoadColorConverter(source, dict->Lookup("/ColorSpace"));
    if (!shading->Space || shading->Type < 1 || shading->Type > 7) return nullptr;
    // A function is optional at this point, but types 1 to 3 require one below. A /Function that
    // is present but fails to load rejects the shading.
    if (const TzpPDFObject* f = dict->Lookup("/Function")) {
        shading->Function = LoadShadingFunction(source, f);
        if (!shading->Function) return nullptr;
    }
    // The box is normalised so that x0 ≤ x1 and y0 ≤ y1: [10 20 0 5] becomes [0 5 10 20].
    if (std::array<double, 4> box{}; ReadNumbers(store, dict->Lookup("/BBox"), box))
        shading->BBox = std::array<double, 4>{std::min(box[0], box[2]), std::min(box[1], box[3]),
                                              std::max(box[0], box[2]), std::max(box[1], box[3])};
    // The background must have at least as many entries as the colour space has components; all of
    // its entries, extras included, go to ToRGB.
    if (const TzpPDFArrayObject* bg = ArrayOf(store, dict->Lookup("/Background"));
        bg && bg->Count() >= shading->ColorComponents()) {
        std::vector<double> comps;
        for (int i = 0; i < bg->Count(); ++i) comps.push_back(NumberOf(store, bg->Item(i)).value_or(0));
        shading->Background = shading->Space->ToRGB(comps);
    }

    switch (shading->Type) {
        case 1: {
            if (!shading->Function) return nullptr;
            // A /Domain with fewer than four numbers leaves the default {0, 1, 0, 1}.
            ReadNumbers(store, dict->Lookup("/Domain"), shading->Domain);
            if (std::array<double, 6> m{}; ReadNumbers(store, dict->Lookup("/Matrix"), m))
                shading->Matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
            return shading;
        }
        case 2: case 3: {
            // Axial shadings read four coordinates (x0 y0 x1 y1), and radial shadings read six,
            // which adds the two radii.
            if (!shading->Function || !ReadNumbers(store, dict->Lookup("/Coords"), shading->Coords,
                                                   shading->Type == 2 ? 4 : 6))
                return nullptr;
            if (std::array<double, 2> d{}; ReadNumbers(store, dict->Lookup("/Domain"), d))
                shading->T0 = d[0], shading->T1 = d[1];
            // /Extend counts only with at least two entries; an entry that is not a boolean reads
            // as false.
            if (const TzpPDFArrayObject* e = ArrayOf(store, dict->Lookup("/Extend")); e && e->Count() >= 2) {
                shading->ExtendStart = pdfvalues::BooleanOf(store, e->Item(0)).value_or(false);
                shading->ExtendEnd = pdfvalues::BooleanOf(store, e->Item(1)).value_or(false);
            }
            // A radial shading with either radius negative is rejected.
            if (shading->Type == 3 && (shading->Coords[2] < 0 || shading->Coords[5] < 0)) return nullptr;
            return shading;
        }
        default:
            // A mesh type given as a plain dictionary has no data to decode and is rejected.
            if (!stream || !DecodeMesh(source, *stream, *shading)) return nullptr;
            return shading;
    }
}

}  // namespace tolvane
