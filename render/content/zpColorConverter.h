// A colour space as a converter of colour components to RGB, for colours
// computed while drawing (shadings and their backgrounds): the device
// spaces, CalGray and CalRGB (as their device spaces), ICCBased (by its
// /Alternate or /N), Lab (D65 sRGB), Indexed, and Separation and DeviceN
// through their tint transforms into their alternate spaces.
#pragma once

#include <memory>
#include <span>
#include <vector>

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
};

// The converter of a colour space object (a name or an array, through
// references), or null for a space it does not know (Pattern included).
std::unique_ptr<TzpColorConverter> LoadColorConverter(const TzpFunctionSource& source, const TzpPDFObject* space,
                                                      int depth = 0);

// The converter of a device space (1, 3 or 4 components).
std::unique_ptr<TzpColorConverter> DeviceColorConverter(TzpDeviceSpace space);

}  // namespace tolvane
