// Colour spaces of images, from the /ColorSpace entry of an image
// dictionary (or the /CS entry of an inline image): device and CIE-based
// spaces, ICC profiles by their component count, Indexed spaces over any of
// them with palette strings or streams, Separation and DeviceN.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/zpPDFLimits.h"
#include "render/images/zpImageSamples.h"

namespace tolvane {

class TzpPDFObject;
class TzpPDFDictObject;
class TzpPDFObjectStore;

// Where an image finds what its dictionary refers to.
struct TzpImageContext {
    // Resolves indirect references; none: references resolve to nothing.
    const TzpPDFObjectStore* Store = nullptr;
    // The /ColorSpace dictionary of the resources in force, for colour
    // spaces given by a resource name (as inline images do).
    const TzpPDFDictObject* ColorSpaces = nullptr;
    // Largest decoded size of a stream (palettes, images, masks).
    std::size_t MaxStreamSize = kDefaultMaxStreamSize;
};

// The colour space a /ColorSpace value names, or nullopt (with the reason in
// problem when given) for one an image cannot be drawn in: Pattern, an
// unknown name, a damaged array, nesting deeper than a few levels.
// Names: DeviceGray, DeviceRGB, DeviceCMYK and the inline short forms G,
// RGB, CMYK; CalGray and CalRGB as their device twins; other names through
// context.ColorSpaces. ICCBased: its /Alternate when that has /N
// components, else /N (1 gray, 3 RGB, 4 CMYK).
std::optional<TzpImageColorSpace> ResolveImageColorSpace(TzpPDFObject* value, const TzpImageContext& context,
                                                         std::string* problem = nullptr);

}  // namespace tolvane
