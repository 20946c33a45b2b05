// A bitmap of 24 bits per pixel (or 32, or 1: black and white) over a
// QImage, with a canvas that draws into it, BMP reading and writing, and
// transparency by a key colour when drawn.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gdi/zpBlendModes.h"
#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdi/zpRasterImage.h"
#include "platform/vcl/zpGraphic.h"
#include "platform/vcl/zpVclTypes.h"

namespace tolvane {

class TCanvas;
class TzpBitmapDC;

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
    // Copies the pixels and settings; the copy has a canvas of its own.
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    ~TBitmap() override;

    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    // Pixels kept at the top left, new ones white. False (nothing changed)
    // for a negative size or one above the largest bitmap.
    bool SetSize(int width, int height);
    bool SetWidth(int width) { return SetSize(width, Height()); }
    bool SetHeight(int height) { return SetSize(Width(), height); }

    // pf1bit turns the pixels black and white (by luminance) and keeps them
    // so when saved and drawn; pf32bit keeps an alpha channel; every other
    // format is held as pf24bit.
    TPixelFormat PixelFormat() const { return FFormat; }
    void SetPixelFormat(TPixelFormat format);

    // Drawing into the bitmap. The canvas lives as long as the bitmap.
    TCanvas& Canvas();
    // The pixels (Format_RGB32, or ARGB32 for pf32bit), drawing finished so far.
    const QImage& Image() const;
    // Replaces the pixels (converted to this bitmap's format).
    void SetImage(const QImage& image);
    // The same, as the platform's raster image.
    TzpRasterImage Raster() const { return TzpRasterImage(Image()); }
    void SetImage(const TzpRasterImage& image) { SetImage(image.QtImage()); }

    // When set, pixels of the transparent colour are left out when the bitmap
    // is drawn. clDefault: the colour of the bottom-left pixel.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent) { FTransparent = transparent; }
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor color) { FTransparentColor = color; }

    // How a pf32bit bitmap with translucent pixels combines with what is
    // below it when drawn (an alpha blend through this mode).
    TzpBlendMode BlendMode() const { return FBlendMode; }
    void SetBlendMode(TzpBlendMode mode) { FBlendMode = mode; }

    // A BMP file image: 1 bit per pixel for pf1bit, 32 for pf32bit, else 24.
    // The resolution declared defaults to 96 dpi.
    std::vector<std::uint8_t> SaveToBmp(int pixelsPerMeterX = 3780, int pixelsPerMeterY = 3780) const;
    // False (bitmap unchanged) when the data is not a BMP this reader knows.
    bool LoadFromBmp(std::span<const std::uint8_t> file);
    // The bitmap as a device-independent bitmap of its format's bit count.
    TzpDib ToDib() const;
    // The mean colour of the pixels (white for an empty bitmap).
    TColorRef AverageColor() const;

    std::unique_ptr<TGraphic> Clone() const override;
    void Draw(TzpDeviceContext& dc, const TzpRect& rect) const override;

private:
    void Flush() const;
    // A new device context on the image for the canvas (after a resize or reload).
    void Rebind();
    void ApplyFormat();

    QImage FImage;
    TPixelFormat FFormat = TPixelFormat::pf24bit;
    bool FTransparent = false;
    TColor FTransparentColor = clDefault;
    TzpBlendMode FBlendMode = TzpBlendMode::Normal;
    std::unique_ptr<TzpBitmapDC> FDC;
    std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace tolvane
