// Device-independent bitmaps as Qt images, and the raster operations that
// combine a source with the destination pixel by pixel.
#pragma once

#include <QImage>
#include <cstdint>

#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdi/zpRasterImage.h"

namespace tolvane {

// The most pixels a bitmap's picked rectangle may have.
inline constexpr std::int64_t kMaxDibPixels = std::int64_t{1} << 26;

// The part of a bitmap inside the source rectangle (pixels from the top-left
// of the picture as it appears; clipped to the bitmap) as an opaque RGB32
// image (rfRGB32). Rows the bits do not reach are black. Null for a bitmap that is not
// valid (size, bit count) or a rectangle outside it or larger than kMaxDibPixels.
// origin receives the picked rectangle's top-left corner within the bitmap.
TzpRasterImage DibToImage(const TzpDib& dib, const TzpRect& source, TzpPoint& origin);

// A picture with alpha as the 32-bit bitmap alpha blends take: blue,
// green, red and alpha bytes, colours premultiplied by alpha, rows from the
// bottom.
TzpDib PremultipliedDib(const QImage& image);
// The source rectangle of such a bitmap as an ARGB32_Premultiplied image
// (colours above their alpha are cut to it); opaque for a bitmap of another
// bit count or when pixelAlpha is false; null as DibToImage.
QImage PremultipliedDibToImage(const TzpDib& dib, const TzpRect& source, TzpPoint& origin, bool pixelAlpha = true);

// The source rectangle of an alpha blend's bitmap as it blends: ARGB32
// (not premultiplied), the pixels' alpha (when the blend function says they
// carry it) times the function's constant alpha.
TzpRasterImage AlphaBlendPicture(const TzpDib& dib, const TzpRect& source, std::uint32_t function);

// True when some pixel of the picture is not opaque.
bool AnyTranslucent(const QImage& image);
inline bool AnyTranslucent(const TzpRasterImage& image) { return AnyTranslucent(image.QtImage()); }

// Sets every alpha byte of a 32-bit bitmap to opaque (other bit counts are opaque already).
void MakeOpaque(TzpDib& dib);

// The picture as toImage places it, sampled at the centre of each pixel of
// area (nearest neighbour): ARGB32 premultiplied, transparent where the
// picture does not reach. Exact for any scale, however large; null when the
// transform cannot be inverted or the area is empty.
QImage ResampleInto(const QImage& picture, const QTransform& toImage, const QRect& area);

// The raster operations of transfers, by their ternary code.
enum : std::uint32_t { PATINVERT = 0x005A0049, PATPAINT = 0x00FB0A09, MERGECOPY = 0x00C000CA };

// True when the operation reads the source.
bool RopUsesSource(std::uint32_t rop);
// True when the operation reads the pattern (the selected brush).
bool RopUsesPattern(std::uint32_t rop);
// The result of a ternary raster operation on one pixel's RGB channels: the
// operation's index (bits 16 to 23 of its code) is the truth table over the
// pattern, source and destination bits. The result is opaque.
TzpPixel ApplyRop(std::uint32_t rop, TzpPixel source, TzpPixel destination, TzpPixel pattern);

}  // namespace tolvane
