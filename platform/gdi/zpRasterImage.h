// A raster image held by value: pixels in rows from the top, in one of the
// formats the layers above read and write directly (8-bit coverage, opaque
// or translucent 32-bit colour). Copies share their pixels until one of them
// is written to, so passing images around costs nothing.
//
// Implemented over QImage; the Qt side is reachable only for platform code.
#pragma once

#include <QImage>
#include <cstdint>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

// One pixel of a 32-bit raster: 0xAARRGGBB, alpha not premultiplied.
using TzpPixel = std::uint32_t;

constexpr TzpPixel MakePixel(int r, int g, int b, int a = 255) {
    return ((static_cast<TzpPixel>(a) & 0xFFu) << 24) | ((static_cast<TzpPixel>(r) & 0xFFu) << 16) |
           ((static_cast<TzpPixel>(g) & 0xFFu) << 8) | (static_cast<TzpPixel>(b) & 0xFFu);
}
constexpr int PixelAlpha(TzpPixel p) { return static_cast<int>(p >> 24); }
constexpr int PixelRed(TzpPixel p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int PixelGreen(TzpPixel p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int PixelBlue(TzpPixel p) { return static_cast<int>(p & 0xFF); }
// The opaque pixel of a colour reference (0x00BBGGRR).
constexpr TzpPixel PixelOf(TColorRef c) { return MakePixel(RedOf(c), GreenOf(c), BlueOf(c)); }

enum class TzpRasterFormat : std::uint8_t {
    rfNone,    // the null image
    rfAlpha8,  // one byte of coverage per pixel, no colour
    rfRGB32,   // a TzpPixel per pixel, alpha always 255
    rfARGB32,  // a TzpPixel per pixel with its alpha
    rfOther,   // any other layout a platform picture came in: read it through Converted
};

class TzpRasterImage {
public:
    TzpRasterImage() = default;
    // Uninitialised pixels; the null image when the size is not positive or
    // the pixels cannot be had.
    TzpRasterImage(int width, int height, TzpRasterFormat format);

    bool IsNull() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    bool SameSize(const TzpRasterImage& other) const { return FImage.size() == other.FImage.size(); }
    TzpRasterFormat Format() const;
    // True for the formats with coverage (rfAlpha8, rfARGB32).
    bool HasAlpha() const { return FImage.hasAlphaChannel(); }

    // Rows of BytesPerLine bytes each (at least the pixels' width, padded).
    std::int64_t BytesPerLine() const { return FImage.bytesPerLine(); }
    const std::uint8_t* Bits() const { return FImage.constBits(); }
    std::uint8_t* ScanLine(int y) { return FImage.scanLine(y); }
    const std::uint8_t* ConstScanLine(int y) const { return FImage.constScanLine(y); }
    // A row of a 32-bit image as pixels.
    TzpPixel* Row(int y) { return reinterpret_cast<TzpPixel*>(FImage.scanLine(y)); }
    const TzpPixel* ConstRow(int y) const { return reinterpret_cast<const TzpPixel*>(FImage.constScanLine(y)); }
    // One pixel as 0xAARRGGBB, whatever the format (no bounds check beyond Qt's).
    TzpPixel Pixel(int x, int y) const { return FImage.pixel(x, y); }

    void Fill(TzpPixel pixel) { FImage.fill(pixel); }
    // The pixels in another format: rfRGB32 drops the alpha (the colour
    // stays as it is), rfARGB32 makes opaque pixels of colour without one,
    // rfAlpha8 keeps the alpha alone.
    TzpRasterImage Converted(TzpRasterFormat format) const;
    // Resized by nearest neighbour (each sample copied whole, no smoothing).
    TzpRasterImage Scaled(int width, int height) const;
    TzpRasterImage Mirrored(bool horizontally, bool vertically) const;

    bool operator==(const TzpRasterImage& other) const { return FImage == other.FImage; }

    // The Qt image, for the platform's own code.
    explicit TzpRasterImage(QImage image) : FImage(std::move(image)) {}
    const QImage& QtImage() const { return FImage; }
    QImage& QtImage() { return FImage; }

private:
    QImage FImage;
};

// The picture on a larger opaque image of the colour, with left, top, right
// and bottom pixels of it around; null when that image cannot be had.
TzpRasterImage Framed(const TzpRasterImage& picture, int left, int top, int right, int bottom, TzpPixel color);

// The picture turned counter-clockwise about its centre by the angle in
// degrees, smoothly resampled, on an opaque image just large enough to hold
// it; the corners it leaves take the background. Null when that image
// cannot be had.
TzpRasterImage Turned(const TzpRasterImage& picture, int degrees, TzpPixel background);

}  // namespace tolvane
