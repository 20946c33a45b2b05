// Device-independent bitmaps and BMP files: reading every usual layout
// (1, 4, 8, 16, 24 and 32 bits, RGB, run-length and bit-field encodings,
// bottom-up or top-down) into a QImage, and writing 1-, 24- and 32-bit ones.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdi/zpRasterImage.h"

namespace tolvane {

// Largest bitmap read or made, in pixels.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 26;

// A BMP file image: file header, bitmap header, palette and bits. A null
// QImage when the data is not a bitmap this reader knows or is damaged.
// The image is Format_RGB32, or Format_ARGB32 when the file has an alpha mask.
QImage DecodeBmp(std::span<const std::uint8_t> file);

// A packed bitmap as records carry it: bitmap header, palette, then bits
// at bitsOffset from the start of data (0: right after the palette).
QImage DecodePackedDib(std::span<const std::uint8_t> data, std::size_t bitsOffset = 0);

// A QImage into a DIB of 1 (black and white, by luminance), 24 or 32 bits
// per pixel, bottom-up. Other bit counts give 24.
TzpDib ImageToDib(const QImage& image, int bitCount = 24);
// The same for a raster image: straight from its rows, with no copy in
// between (a page picture becomes a 24-bit BMP in one pass).
TzpDib ImageToDib(const TzpRasterImage& image, int bitCount = 24);

// A DIB as a BMP file (file header, 40-byte bitmap header, palette, bits).
// The resolution fields default to 96 dpi.
std::vector<std::uint8_t> EncodeBmp(const TzpDib& dib, int pixelsPerMeterX = 3780, int pixelsPerMeterY = 3780);

}  // namespace tolvane
