// Colours of the renderer: components to bytes, CMYK to RGB, and the
// device space a colour-space resource stands for.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

class TzpCustomPDFDocument;
class TzpPDFObject;
class TzpPDFObjectStore;

// A colour component from 0 to 1 as a byte: x × 255 rounded to the nearest
// integer. Components outside 0..1 are clamped first.
std::uint8_t ComponentByte(double x);

struct TzpRGBBytes {
    std::uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TzpRGBBytes&) const = default;
};

// CMYK bytes to RGB: each of c, m, y with k added, capped at 255, taken from 255.
TzpRGBBytes CmykBytesToRgb(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k);
// The same for components from 0 to 1.
TzpRGBBytes CmykToRgb(double c, double m, double y, double k);

// An opacity from 0 to 1 as the alpha byte of a colour.
inline std::uint32_t AlphaByte(double alpha) { return ComponentByte(alpha); }
// The colour with another alpha byte.
inline TARGB WithAlpha(TARGB color, std::uint32_t alpha) { return (color & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

enum class TzpDeviceSpace : std::uint8_t { None, Gray, RGB, CMYK };

// "DeviceGray", "DeviceRGB", "DeviceCMYK" or "".
std::string_view DeviceSpaceName(TzpDeviceSpace space);
// The device space a name without its slash names ("DeviceRGB" ...), or None.
TzpDeviceSpace DeviceSpaceFromName(std::string_view name);

struct TzpColorSpaceResolution {
    TzpDeviceSpace Space = TzpDeviceSpace::None;
    bool Separation = false;  // the resource is a Separation space
};

// The device space a /ColorSpace resource entry stands for (an array, given
// by reference or directly): CalRGB and CalGray give RGB and gray; ICCBased
// gives its profile's /Alternate or, without one, gray, RGB or CMYK by /N
// (1, 3, other); Separation gives its alternate when that is a device space
// named directly, and for an alternate given by reference RGB, or an
// ICCBased alternate's space as above. Anything else, or no entry, gives None.
TzpColorSpaceResolution ResolveColorSpaceEntry(const TzpPDFObjectStore& store, TzpPDFObject* entry);
// The same for the entry `name` (slash kept) of the page's /ColorSpace resources.
TzpColorSpaceResolution ResolveColorSpaceName(TzpCustomPDFDocument& document, std::string_view name, int page);

}  // namespace tolvane
