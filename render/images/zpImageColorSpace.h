// Colour spaces of images, from the /ColorSpace entry of an image
// dictionary (or the /CS entry of an inline image): device and CIE-based
// spaces, ICC profiles by their component count, Indexed spaces over any of
// them with palette strings or streams, Separation and DeviceN.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/zpPDFLimits.h"
#include "render/images/zpImageSamples.h"

namespace tolvane {

class TzpPDFObject;
class TzpPDFDictObject;
class TzpPDFObjectStore;
class TzpColorManagement;

// Where an image finds what its dictionary refers to.
struct TzpImageContext {
    // Resolves indirect references; none: references resolve to nothing.
    const TzpPDFObjectStore* Store = nullptr;
    // The /ColorSpace dictionary of the resources in force, for colour
    // spaces given by a resource name (as inline images do).
    const TzpPDFDictObject* ColorSpaces = nullptr;
    // Largest decoded size of a stream (palettes, images, masks).
    std::size_t MaxStreamSize = kDefaultMaxStreamSize;
    // ICC profiles, the CMYK profile and the CIE spaces convert through it;
    // none: by their device spaces and the simple CMYK formula.
    TzpColorManagement* Colors = nullptr;
    // Told of an image lost to a damaged JBIG2 or JPEG 2000 stream.
    std::function<void(const std::string&)> Warn;
};

// The device space of 1, 3 or 4 components for an image (CMYK through the
// context's CMYK profile); gray for other counts.
TzpImageColorSpace DeviceImageSpace(int components, const TzpImageContext& context);

// The colour space a /ColorSpace value names, or nullopt (with the reason in
// problem when given) for one an image cannot be drawn in: Pattern, an
// unknown name, a damaged array, nesting deeper than a few levels.
// Names: DeviceGray, DeviceRGB, DeviceCMYK and the inline short forms G,
// RGB, CMYK; other names through context.ColorSpaces. ICCBased through its
// profile, else its /Alternate when that has /N components, else /N (1
// gray, 3 RGB, 4 CMYK); CalGray, CalRGB and Lab by their parameters;
// Separation and DeviceN through their tint transforms.
std::optional<TzpImageColorSpace> ResolveImageColorSpace(TzpPDFObject* value, const TzpImageContext& context,
                                                         std::string* problem = nullptr);

}  // namespace tolvane
