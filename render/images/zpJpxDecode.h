// JPEG 2000 image data (the /JPXDecode filter) through OpenJPEG: a JP2 file
// or a bare codestream decoded to 8-bit samples, with what the data says of
// its colours (the colour space, an embedded ICC profile, an alpha channel).
#pragma once

#include <cstdint>
#include <span>

#include "base/zpPDFUtils.h"

namespace tolvane {

enum class TzpJpxColor : std::uint8_t {
    Unknown,  // the data does not say: by the number of components
    Gray,
    RGB,      // sYCC data comes back converted to RGB
    CMYK,
};

struct TzpJpxImage {
    int Width = 0;
    int Height = 0;
    // Colour components per pixel (the alpha channel not counted).
    int Components = 0;
    TzpJpxColor Color = TzpJpxColor::Unknown;
    // Width × Height × Components bytes, components interleaved, each
    // scaled to 0..255 from its own precision.
    Bytes Samples;
    // Width × Height bytes of the alpha channel, when the data has one.
    Bytes Alpha;
    // The ICC profile of a JP2 colour specification box, or empty.
    Bytes IccProfile;
};

// Decodes JPEG 2000 data. Raises EUnsupportedImageError with OpenJPEG's
// reason for data it cannot decode, and ELimitExceeded for an image larger
// than kMaxImagePixels or with more than 32 components.
TzpJpxImage DecodeJpx(std::span<const std::uint8_t> data);

}  // namespace tolvane
