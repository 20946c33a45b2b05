// A colour space as a converter of colour components to RGB, for the
// colours of the content (cs / sc and the like), shadings and images: the
// device spaces (DeviceCMYK through the system's CMYK profile), CalGray,
// CalRGB and Lab by their CIE parameters, ICCBased through its embedded
// profile (a refused profile by its /Alternate or /N), Indexed, and
// Separation and DeviceN through their tint transforms into their alternate
// spaces. Without colour management (TzpFunctionSource::Colors) the CIE and
// ICC spaces convert as their device spaces and CMYK by the simple formula.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/gdi/zpRasterImage.h"
#include "render/content/zpColorManagement.h"
#include "render/content/zpColorSpaces.h"
#include "render/content/zpPDFFunction.h"

namespace tolvane {

class TzpColorConverter {
public:
    virtual ~TzpColorConverter() = default;
    // Components a colour of the space has.
    virtual int Components() const = 0;
    // comps holds Components() values.
    virtual TzpRGBBytes ToRGB(std::span<const double> comps) const = 0;
    // count pixels of Components() bytes each (0..255 over each
    // component's 0..1; an Indexed space's index as it is) to opaque pixels.
    virtual void ConvertBytes(const std::uint8_t* in, TzpPixel* out, std::size_t count) const;
    // True for DeviceGray and DeviceRGB, whose bytes are already the pixels'.
    virtual bool IsPlainDevice() const { return false; }
};

// The converter of a colour space object (a name or an array, through
// references), or null for a space it does not know (Pattern included).
std::unique_ptr<TzpColorConverter> LoadColorConverter(const TzpFunctionSource& source, const TzpPDFObject* space,
                                                      int depth = 0);

// The converter of one colour-managed transform (an ICC profile's).
std::unique_ptr<TzpColorConverter> ManagedColorConverter(TzpColorTransformPtr transform);

// The converter of a device space (1, 3 or 4 components); CMYK through the
// system's profile when colors is given and has one.
std::unique_ptr<TzpColorConverter> DeviceColorConverter(TzpDeviceSpace space, TzpColorManagement* colors = nullptr);

}  // namespace tolvane
