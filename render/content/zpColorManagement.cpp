/*
 * Wraps Little CMS to make transforms from gray, RGB, CMYK or Lab input into sRGB BGRA pixels.
 * These serve embedded ICC profiles, CalGray and CalRGB parameters, Lab, and the system's CMYK
 * profile. TzpColorManagement owns one Little CMS context. Make builds every transform in that
 * context, and Cached keeps up to kMaxCachedTransforms results under a key made from their inputs,
 * null results included. The transforms must be destroyed before the context, and the destructor
 * clears them first.
 */
#include "render/content/zpColorManagement.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tolvane {

namespace {

// Profiles and parameter sets kept at most; past that transforms are made
// afresh each time (a file with thousands of distinct profiles).
constexpr std::size_t kMaxCachedTransforms = 256;
// A larger embedded profile is refused unread.
constexpr std::size_t kMaxProfileBytes = std::size_t{16} << 20;

constexpr std::string_view kCmykPaths[] = {
    // libgs-common: the CMYK profile the PostScript interpreter draws with.
    "/usr/share/color/icc/ghostscript/default_cmyk.icc",
    "/usr/share/color/icc/ghostscript/ps_cmyk.icc",
};

// Lets a unique_ptr close a profile handle. Make takes every profile passed to it into one of
// these, so a profile handed to Make is never closed by its caller.
struct TProfileCloser {
    void operator()(void* profile) const {
        if (profile) cmsCloseProfile(profile);
    }
};
using TProfile = std::unique_ptr<void, TProfileCloser>;

// Lab input is read as doubles and every other input as 8-bit bytes. The output format is set in
// Make.
cmsUInt32Number InputFormat(TzpColorTransform::TInput input) {
    switch (input) {
        case TzpColorTransform::TInput::Gray: return TYPE_GRAY_8;
        case TzpColorTransform::TInput::RGB: return TYPE_RGB_8;
        case TzpColorTransform::TInput::CMYK: return TYPE_CMYK_8;
        case TzpColorTransform::TInput::Lab: return TYPE_Lab_DBL;
    }
    return TYPE_RGB_8;
}

// Serves both white points and the CalRGB primaries, so a damaged primary column is also replaced
// by D50.
cmsCIExyY XyYOf(const std::array<double, 3>& xyz) {
    cmsCIEXYZ in{xyz[0], xyz[1], xyz[2]};
    // A white point must lie above the horizon: D50 for a damaged one.
    if (!(in.X > 0 && in.Y > 0 && in.Z > 0) || !std::isfinite(in.X + in.Y + in.Z)) in = *cmsD50_XYZ();
    cmsCIExyY out;
    cmsXYZ2xyY(&out, &in);
    return out;
}

// std::to_string prints six decimals, so 2.2 becomes "2.200000". Numbers that differ only past the
// sixth decimal share a key, and so share a transform.
std::string KeyOf(std::string_view kind, std::span<const double> numbers) {
    std::string key(kind);
    for (const double v : numbers) key += ' ' + std::to_string(v);
    return key;
}

cmsContext Ctx(const std::shared_ptr<void>& context) { return static_cast<cmsContext>(context.get()); }

// A gamma that is not finite or lies outside 0.01..100 becomes 1, a straight-line curve.
double SafeGamma(double g) { return std::isfinite(g) && g > 0.01 && g < 100 ? g : 1.0; }

}  // namespace

// Lab bytes are unpacked to L* over 0..100, with a* and b* as the byte minus 128, so byte 128
// gives 0. Other inputs go to Little CMS as they are. out must have room for count pixels.
void TzpColorTransform::Convert(const std::uint8_t* in, TzpPixel* out, std::size_t count) const {
    if (count == 0) return;
    if (FInput == TInput::Lab) {
        std::vector<double> lab(count * 3);
        for (std::size_t i = 0; i < count; ++i) {
            lab[3 * i] = in[3 * i] * 100.0 / 255.0;
            lab[3 * i + 1] = in[3 * i + 1] - 128.0;
            lab[3 * i + 2] = in[3 * i + 2] - 128.0;
        }
        cmsDoTransform(FTransform.get(), lab.data(), out, static_cast<cmsUInt32Number>(count));
    } else {
        cmsDoTransform(FTransform.get(), in, out, static_cast<cmsUInt32Number>(count));
    }
    // The transform leaves the extra (alpha) byte as it found it.
    for (std::size_t i = 0; i < count; ++i) out[i] |= 0xFF000000u;
}

// For byte inputs, at most Components() values are made into bytes, and never more than the four
// the buffer holds. A non-finite Lab value becomes 0.
TzpRGBBytes TzpColorTransform::ToRGB(std::span<const double> c) const {
    TzpPixel pixel = 0;
    if (FInput == TInput::Lab) {
        double lab[3] = {};
        for (std::size_t i = 0; i < 3 && i < c.size(); ++i) lab[i] = std::isfinite(c[i]) ? c[i] : 0;
        cmsDoTransform(FTransform.get(), lab, &pixel, 1);
    } else {
        std::uint8_t bytes[4] = {};
        for (std::size_t i = 0; i < static_cast<std::size_t>(Components()) && i < c.size(); ++i) bytes[i] = ComponentByte(c[i]);
        cmsDoTransform(FTransform.get(), bytes, &pixel, 1);
    }
    return {static_cast<std::uint8_t>(PixelRed(pixel)), static_cast<std::uint8_t>(PixelGreen(pixel)),
            static_cast<std::uint8_t>(PixelBlue(pixel))};
}

// cmykProfile, when set, replaces the built-in list of paths that DeviceCMYK searches.
TzpColorManagement::TzpColorManagement(std::function<void(const std::string&)> warn,
                                       std::optional<std::string> cmykProfile)
    : FWarn(std::move(warn)), FCmykPath(std::move(cmykProfile)),
      FContext(cmsCreateContext(nullptr, nullptr), [](void* c) {
          if (c) cmsDeleteContext(static_cast<cmsContext>(c));
      }) {
    // Little CMS reports its errors through the functions' results; its own
    // messages are not wanted on the terminal.
    cmsSetLogErrorHandlerTHR(Ctx(FContext), [](cmsContext, cmsUInt32Number, const char*) {});
}

TzpColorManagement::~TzpColorManagement() {
    // The transforms were made in the context: they go first.
    FCache.clear();
    FCmyk.reset();
}

std::span<const std::string_view> TzpColorManagement::CmykProfilePaths() { return kCmykPaths; }

// Takes ownership of profile in every case, null or failing included, and closes both profiles on
// return. The transform maps with the relative colorimetric intent and black-point compensation
// into sRGB BGRA.
TzpColorTransformPtr TzpColorManagement::Make(void* profile, TzpColorTransform::TInput input) {
    const TProfile source(profile);
    if (!source) return nullptr;
    const TProfile srgb(cmsCreate_sRGBProfileTHR(Ctx(FContext)));
    if (!srgb) return nullptr;
    cmsHTRANSFORM transform = cmsCreateTransformTHR(Ctx(FContext), source.get(), InputFormat(input), srgb.get(),
                                                    TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                                                    cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (!transform) return nullptr;
    // The transform keeps the context: it is deleted before the context is.
    std::shared_ptr<void> owned(transform, [context = FContext](void* t) { cmsDeleteTransform(t); });
    return std::make_shared<const TzpColorTransform>(std::move(owned), input);
}

// Null results are stored too, so a refused profile is tried and reported only once. Once the
// cache holds kMaxCachedTransforms keys, each new key is made afresh on every call and is not
// kept.
TzpColorTransformPtr TzpColorManagement::Cached(const std::string& key,
                                                const std::function<TzpColorTransformPtr()>& make) {
    if (const auto found = FCache.find(key); found != FCache.end()) return found->second;
    TzpColorTransformPtr transform = make();
    if (FCache.size() < kMaxCachedTransforms) FCache.emplace(key, transform);
    return transform;
}

// The key holds n and the profile's full bytes. The same profile embedded in several objects is
// parsed once, while the same bytes under a different /N count as a different key.
TzpColorTransformPtr TzpColorManagement::Profile(std::span<const std::uint8_t> icc, int n) {
    std::string key = "icc " + std::to_string(n) + ' ';
    key.append(reinterpret_cast<const char*>(icc.data()), icc.size());
    return Cached(key, [&]() -> TzpColorTransformPtr {
        std::string problem;
        TzpColorTransformPtr made;
        // The size is checked before Little CMS parses the profile.
        if (icc.size() > kMaxProfileBytes) {
            problem = "larger than " + std::to_string(kMaxProfileBytes) + " bytes";
        } else if (cmsHPROFILE profile = cmsOpenProfileFromMemTHR(Ctx(FContext), icc.data(),
                                                                   static_cast<cmsUInt32Number>(icc.size()))) {
            const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
            TzpColorTransform::TInput input{};
            int components = 0;
            switch (space) {
                case cmsSigGrayData: input = TzpColorTransform::TInput::Gray, components = 1; break;
                case cmsSigRgbData: input = TzpColorTransform::TInput::RGB, components = 3; break;
                case cmsSigCmykData: input = TzpColorTransform::TInput::CMYK, components = 4; break;
                default: break;
            }
            // A profile whose colour space disagrees with /N is refused. A CMYK profile on a
            // stream with /N 3, for instance, is reported as "4 components where /N is 3".
            if (components == 0 || components != n) {
                cmsCloseProfile(profile);
                problem = components == 0 ? "a colour space other than gray, RGB or CMYK"
                                          : std::to_string(components) + " components where /N is " + std::to_string(n);
            } else {
                made = Make(profile, input);
                if (!made) problem = "no transform to sRGB";
            }
        } else {
            problem = "not a readable ICC profile";
        }
        if (!made && FWarn) FWarn("ICC profile refused (" + problem + "): colours drawn in its alternate space");
        return made;
    });
}

// FCmykLooked is set before the search, so the search runs at most once per object and a failure
// warns once. Each path is read whole, and the first CMYK profile that yields a transform is used.
TzpColorTransformPtr TzpColorManagement::DeviceCMYK() {
    if (FCmykLooked) return FCmyk;
    FCmykLooked = true;
    std::vector<std::string> paths;
    if (FCmykPath) {
        paths.push_back(*FCmykPath);
    } else {
        for (const std::string_view path : kCmykPaths) paths.emplace_back(path);
    }
    for (const std::string& path : paths) {
        std::ifstream file(path, std::ios::binary);
        if (!file) continue;
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        cmsHPROFILE profile = cmsOpenProfileFromMemTHR(Ctx(FContext), bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        if (profile && cmsGetColorSpace(profile) == cmsSigCmykData) {
            FCmyk = Make(profile, TzpColorTransform::TInput::CMYK);
            if (FCmyk) return FCmyk;
        } else if (profile) {
            cmsCloseProfile(profile);
        }
    }
    if (FWarn) FWarn("No CMYK profile installed: CMYK colours drawn by the simple formula");
    return nullptr;
}

// Builds a gray profile from the white point and one gamma curve. Make is also given a null
// profile when profile creation fails, and it then returns null.
TzpColorTransformPtr TzpColorManagement::CalGray(const std::array<double, 3>& white, double gamma) {
    const double numbers[] = {white[0], white[1], white[2], gamma};
    return Cached(KeyOf("calgray", numbers), [&]() -> TzpColorTransformPtr {
        const cmsCIExyY wp = XyYOf(white);
        cmsToneCurve* curve = cmsBuildGamma(Ctx(FContext), SafeGamma(gamma));
        if (!curve) return nullptr;
        cmsHPROFILE profile = cmsCreateGrayProfileTHR(Ctx(FContext), &wp, curve);
        cmsFreeToneCurve(curve);
        return Make(profile, TzpColorTransform::TInput::Gray);
    });
}

// The key covers all fifteen numbers. Entries 3i..3i+2 of the matrix are the XYZ of primary i. If
// any curve cannot be built, the profile is null and Make returns null.
TzpColorTransformPtr TzpColorManagement::CalRGB(const std::array<double, 3>& white, const std::array<double, 3>& gamma,
                                                const std::array<double, 9>& matrix) {
    std::vector<double> numbers(white.begin(), white.end());
    numbers.insert(numbers.end(), gamma.begin(), gamma.end());
    numbers.insert(numbers.end(), matrix.begin(), matrix.end());
    return Cached(KeyOf("calrgb", numbers), [&]() -> TzpColorTransformPtr {
        const cmsCIExyY wp = XyYOf(white);
        // The matrix's columns are the XYZ of full red, green and blue.
        cmsCIExyYTRIPLE primaries;
        cmsCIExyY* targets[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
        for (int i = 0; i < 3; ++i) {
            const std::array<double, 3> xyz{matrix[3 * i], matrix[3 * i + 1], matrix[3 * i + 2]};
            *targets[i] = XyYOf(xyz);
        }
        cmsToneCurve* curves[3] = {};
        for (int i = 0; i < 3; ++i) curves[i] = cmsBuildGamma(Ctx(FContext), SafeGamma(gamma[i]));
        cmsHPROFILE profile = curves[0] && curves[1] && curves[2]
                                  ? cmsCreateRGBProfileTHR(Ctx(FContext), &wp, &primaries, curves)
                                  : nullptr;
        for (cmsToneCurve* c : curves)
            if (c) cmsFreeToneCurve(c);
        return Make(profile, TzpColorTransform::TInput::RGB);
    });
}

TzpColorTransformPtr TzpColorManagement::Lab() {
    // Colours are taken relative to their white point, as the relative
    // colorimetric intent maps it: a D50 Lab profile (the ICC connection
    // space's own) stands for every white point.
    return Cached("lab", [&]() -> TzpColorTransformPtr {
        return Make(cmsCreateLab4ProfileTHR(Ctx(FContext), cmsD50_xyY()), TzpColorTransform::TInput::Lab);
    });
}

}  // namespace tolvane
