// Image samples: colour spaces as the image decoder sees them, unpacking of
// rows at 1, 2, 4, 8 and 16 bits per component, the /Decode mapping, palette
// expansion and conversion of every supported colour space to 8-bit RGB.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/zpPDFUtils.h"
#include "platform/gdi/zpRasterImage.h"
#include "render/content/zpColorConverter.h"

namespace tolvane {

enum class TzpImageColorFamily : std::uint8_t {
    Gray,        // one component, 0 black .. 1 white
    RGB,         // red, green, blue
    CMYK,        // cyan, magenta, yellow, black (subtractive)
    Lab,         // CIE L*a*b* with a white point and a range for a* and b*
    Indexed,     // one index into a palette of RGB entries
    Separation,  // one colorant: 0 no ink (white) .. 1 full ink (black)
    DeviceN,     // n colorants, each subtractive; four are taken as CMYK
};

// An image's colour space, resolved from its /ColorSpace entry.
struct TzpImageColorSpace {
    TzpImageColorFamily Family = TzpImageColorFamily::Gray;
    // Samples per pixel (1 for Indexed and Separation).
    int Components = 1;
    // Lab: the range of a* and b* (the white point maps to white).
    std::array<double, 4> LabRange{-100, 100, -100, 100};
    // Indexed: the highest index (0..255) and hival + 1 entries 0xRRGGBB.
    int HiVal = 0;
    std::vector<std::uint32_t> Palette;
    // When set, the space's own conversion of the decoded components (an
    // ICC profile, the CMYK profile, a CIE space, a tint transform) in
    // place of the family's formula; Components() matches Components.
    std::shared_ptr<const TzpColorConverter> Converter;

    static TzpImageColorSpace Gray() { return {}; }
    static TzpImageColorSpace RGB() { return Make(TzpImageColorFamily::RGB, 3); }
    static TzpImageColorSpace CMYK() { return Make(TzpImageColorFamily::CMYK, 4); }
    static TzpImageColorSpace Make(TzpImageColorFamily family, int components) {
        TzpImageColorSpace cs;
        cs.Family = family;
        cs.Components = components;
        return cs;
    }
};

// Most components an image may have per pixel (DeviceN allows 32).
inline constexpr int kMaxImageComponents = 32;

// True for 1, 2, 4, 8 and 16.
constexpr bool ValidBitsPerComponent(int bpc) { return bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16; }

// Bytes in one row of samples (rows start on a byte); nullopt when the
// width, components or bit depth are out of range or the row would not fit
// in memory.
std::optional<std::size_t> ImageRowBytes(std::int64_t width, int components, int bpc);

// The row's samples, most significant bits first, each widened to 16 bits
// unchanged (0 .. 2^bpc - 1). out holds width × components samples; a row
// shorter than that reads as zeros past its end.
void UnpackRow(std::span<const std::uint8_t> row, int bpc, std::span<std::uint16_t> out);

// The /Decode pairs for a colour space at a bit depth when the image gives
// none (or gives too few numbers): [0 1] per component, [0 2^bpc-1] for
// Indexed, [0 100 amin amax bmin bmax] for Lab.
std::vector<double> DefaultDecode(const TzpImageColorSpace& cs, int bpc);

// Sample rows to 8-bit RGB through /Decode and the colour space.
class TzpSampleConverter {
public:
    // decode: 2 × components numbers; fewer (or an empty span) take the defaults.
    TzpSampleConverter(const TzpImageColorSpace& cs, int bpc, std::span<const double> decode = {});

    int Components() const { return FComponents; }
    // width pixels of samples to pixels, alpha 255.
    void ConvertRow(std::span<const std::uint16_t> samples, TzpPixel* out, int width) const;

private:
    TzpImageColorSpace FSpace;
    int FComponents;
    int FLevels;  // 2^bpc
    // Per component and sample value: the decoded value as a byte (Gray,
    // RGB, CMYK, Separation, DeviceN), the palette index (Indexed), or the
    // decoded value itself (Lab).
    std::vector<std::uint8_t> FBytes;
    std::vector<std::uint8_t> FIndex;
    std::vector<double> FValues;
};

// Per sample value of a one-component mask: whether it is "on" once decoded
// (decoded value at or above one half). A stencil mask paints where it is off.
std::vector<bool> MaskLevels(int bpc, std::span<const double> decode);

// The 8-bit RGB of one colour of each space from components in 0..1
// (Lab: L 0..100, a and b in their range). CMYK uses 1 - min(1, c + k) per
// channel, as the vector colour operators do.
TzpPixel CMYKToRgb(double c, double m, double y, double k);
TzpPixel LabToRgb(double l, double a, double b);

// Palette entries from the lookup bytes of an Indexed space: each entry the
// base space's components (one byte each, over the base's default range)
// converted to RGB. Entries the bytes do not reach are black.
std::vector<std::uint32_t> ExpandPalette(std::span<const std::uint8_t> lookup, const TzpImageColorSpace& base,
                                         int hival);

// Samples of a whole image to an rfRGB32 bitmap (rows from the top). Rows the
// data does not reach read as zero samples. A null image for sizes the
// caller should have refused (see ImageRowBytes).
TzpRasterImage BuildBitmap(std::span<const std::uint8_t> data, int width, int height, int bpc, const TzpImageColorSpace& cs,
                   std::span<const double> decode = {});

}  // namespace tolvane
