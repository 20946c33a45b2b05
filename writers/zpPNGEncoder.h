// Encodes a page picture as a PNG file: 8 bits per sample, no interlacing,
// filter type 0 on every row, one zlib stream at level 9 cut into IDAT
// chunks, and the document's information as six compressed text chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/zpPDFUtils.h"
#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdi/zpRasterImage.h"

namespace tolvane {

class TzpZlibCompressor;

enum class TzpPNGColorType { ctGrayscale, ctRGB, ctRGBA, ctGrayAlpha };
enum class TzpPNGUnitSpecifier { usNone, usMeter };

// Transparency settings. The alpha byte applies to every pixel of the RGBA
// and gray-alpha colour types; TransColor is the colour declared transparent
// for the RGB and grayscale types when Enabled is set.
class TzpPNGTransparency {
public:
    bool Enabled = false;
    std::uint8_t Alpha = 0;
    TColorRef TransColor = 0xFFFFFF;  // red in the low byte

    // The alpha byte as a percentage of opacity (0..100, clamped): stored
    // as percentage * 255 div 100, read back as byte * 100 div 255.
    int ImageAlpha() const { return Alpha * 100 / 255; }
    void SetImageAlpha(int percentage);
};

// The physical pixel size (pHYs chunk), written only when Enabled is set.
struct TzpPNGPixelDimensions {
    bool Enabled = false;
    std::uint32_t XPixelsPerUnit = 1;
    std::uint32_t YPixelsPerUnit = 1;
    TzpPNGUnitSpecifier UnitSpecifier = TzpPNGUnitSpecifier::usNone;
};

// How the picture's pixels lie in memory.
enum class TzpPixelLayout {
    // Three bytes per pixel: red, green, blue.
    plRGB24,
    // One native 32-bit word per pixel, 0xXXRRGGBB (the top byte ignored):
    // 32-bit device-independent bitmaps and the RGB32/ARGB32 images of the
    // drawing surface.
    plRGB32,
};

// A picture to encode: Height rows of Width pixels; Rows points at the top
// row and Stride (bytes, negative for bottom-up storage) leads from one row
// to the next. The encoder only reads it.
struct TzpPixelBuffer {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::ptrdiff_t Stride = 0;
    const std::uint8_t* Rows = nullptr;
    TzpPixelLayout Layout = TzpPixelLayout::plRGB32;
};

// The rows of a 32-bit opaque raster image (rfRGB32) as the encoder reads them.
TzpPixelBuffer PixelBufferOf(const TzpRasterImage& picture);

// The six texts of the zTXt chunks, in UTF-16; each is written in the
// Windows-1252 code page (characters outside it become '?').
struct TzpPNGTexts {
    std::u16string Title;      // "Title"
    std::u16string Author;     // "Author"
    std::u16string Creator;    // "Software"
    std::u16string Copyright;  // "Copyright"
    std::u16string Subject;    // "Description"
    std::u16string Keywords;   // "Comment"
};

// The maker's one-line notice for the "Copyright" text.
std::u16string PNGCopyrightNotice(int year);

struct TzpPNGEncodeSettings {
    TzpPNGColorType ColorType = TzpPNGColorType::ctRGB;
    TzpPNGTransparency Transparency;
    TzpPNGPixelDimensions PixelDimensions;
};

// The whole PNG file. Raises Exception for an empty or inconsistent picture
// (no rows, a width or height of 0 or more than 2^31 - 1, a stride shorter
// than a row) and std::bad_alloc when memory for the compressed data runs out.
// The compressor, when given, is used for the image data and the texts
// (an engine keeps one for all its pages).
Bytes EncodePNG(const TzpPixelBuffer& picture, const TzpPNGEncodeSettings& settings, const TzpPNGTexts& texts);
Bytes EncodePNG(const TzpPixelBuffer& picture, const TzpPNGEncodeSettings& settings, const TzpPNGTexts& texts,
                TzpZlibCompressor& compressor);

}  // namespace tolvane
