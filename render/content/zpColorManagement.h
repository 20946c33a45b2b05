// Colour management through Little CMS: ICC profiles embedded in a file, the
// system's CMYK profile for DeviceCMYK, and the CIE-based spaces (CalGray,
// CalRGB, Lab), each made into one transform to sRGB that is kept for the
// whole conversion and shared by every colour and image that uses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/gdi/zpRasterImage.h"
#include "render/content/zpColorSpaces.h"

namespace tolvane {

// One transform of a colour space into sRGB.
class TzpColorTransform {
public:
    enum class TInput : std::uint8_t { Gray, RGB, CMYK, Lab };

    TzpColorTransform(std::shared_ptr<void> transform, TInput input) : FTransform(std::move(transform)), FInput(input) {}

    int Components() const { return FInput == TInput::Gray ? 1 : FInput == TInput::CMYK ? 4 : 3; }
    // count pixels of Components() bytes each (0..255 over each component's
    // 0..1) to opaque pixels. Lab takes L* 0..100 over the bytes and a*, b*
    // as the bytes less 128.
    void Convert(const std::uint8_t* in, TzpPixel* out, std::size_t count) const;
    // One colour: components from 0 to 1 (Lab: L* 0..100, a*, b* as they are).
    TzpRGBBytes ToRGB(std::span<const double> components) const;

private:
    std::shared_ptr<void> FTransform;  // 8-bit (or, for Lab, double) input to BGRA
    TInput FInput;
};

using TzpColorTransformPtr = std::shared_ptr<const TzpColorTransform>;

class TzpColorManagement {
public:
    // warn receives a text for each profile refused and, once, for a
    // missing CMYK profile.
    explicit TzpColorManagement(std::function<void(const std::string&)> warn = {},
                                std::optional<std::string> cmykProfile = std::nullopt);
    ~TzpColorManagement();
    TzpColorManagement(const TzpColorManagement&) = delete;
    TzpColorManagement& operator=(const TzpColorManagement&) = delete;

    // The transform of an ICC profile whose colours have n components (the
    // /N of its stream), made once per profile; null (and a warning) for a
    // profile Little CMS refuses or one of another colour space.
    TzpColorTransformPtr Profile(std::span<const std::uint8_t> icc, int n);
    // DeviceCMYK through the system's CMYK profile; null (warned once) when
    // none is installed.
    TzpColorTransformPtr DeviceCMYK();
    // CalGray and CalRGB: white point (X, Y, Z), gammas and, for CalRGB, the
    // matrix (XA YA ZA XB YB ZB XC YC ZC) as the space's dictionary gives them.
    TzpColorTransformPtr CalGray(const std::array<double, 3>& white, double gamma);
    TzpColorTransformPtr CalRGB(const std::array<double, 3>& white, const std::array<double, 3>& gamma,
                                const std::array<double, 9>& matrix);
    // CIE L*a*b* relative to the space's white point, whatever it is: the
    // white point is white (L* 100, a* and b* 0 give sRGB white).
    TzpColorTransformPtr Lab();

    // Where the CMYK profile of DeviceCMYK is looked for, in order.
    static std::span<const std::string_view> CmykProfilePaths();

private:
    TzpColorTransformPtr Make(void* profile, TzpColorTransform::TInput input);
    TzpColorTransformPtr Cached(const std::string& key, const std::function<TzpColorTransformPtr()>& make);

    std::function<void(const std::string&)> FWarn;
    std::optional<std::string> FCmykPath;
    std::shared_ptr<void> FContext;
    std::map<std::string, TzpColorTransformPtr> FCache;  // null entries: refused
    bool FCmykLooked = false;
    TzpColorTransformPtr FCmyk;
};

}  // namespace tolvane
