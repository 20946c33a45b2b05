/*
 * Keeps a bitmap as a QImage in one of two 32-bit storage formats, while recording the pixel
 * format asked for (1, 24 or 32 bits), and paints through a bitmap device context made together
 * with the canvas on first use. Every read of the pixels and every change of size, format or image
 * first flushes that context; each change that replaces FImage binds a fresh context to the new
 * image and reattaches the canvas, so painting never goes to a replaced image. Saving and drawing
 * convert to DIBs of the recorded bit depth.
 */
#include "platform/vcl/zpBitmap.h"

#include <algorithm>

#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpDibImage.h"
#include "platform/vcl/zpBmpCodec.h"
#include "platform/vcl/zpCanvas.h"

namespace tolvane {

namespace {

QImage::Format StorageFormat(TPixelFormat format) {
    return format == TPixelFormat::pf32bit ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

TPixelFormat Held(TPixelFormat format) {
    // Any other format is held as 24 bits; 1-bit pixels are still stored as RGB32 and only forced
    // to black or white.
    return format == TPixelFormat::pf1bit || format == TPixelFormat::pf32bit ? format : TPixelFormat::pf24bit;
}

QRgb ToQRgb(TColorRef c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) : FFormat(Held(format)) { SetSize(width, height); }

// Reading through Image() flushes the other bitmap's pending painting before the deep copy; the
// new bitmap has no canvas or context until Canvas() is called.
TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(other),
      FImage(other.Image().copy()),
      FFormat(other.FFormat),
      FTransparent(other.FTransparent),
      FTransparentColor(other.FTransparentColor),
      FBlendMode(other.FBlendMode) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this == &other) return *this;
    Flush();
    FImage = other.Image().copy();
    FFormat = other.FFormat;
    FTransparent = other.FTransparent;
    FTransparentColor = other.FTransparentColor;
    FBlendMode = other.FBlendMode;
    // The existing context still points at the old image, so a new one is bound while the canvas
    // stays the same object.
    if (FDC != nullptr) Rebind();
    return *this;
}

TBitmap::~TBitmap() {
    // The canvas refers to the device context: it goes first.
    FCanvas.reset();
    FDC.reset();
}

void TBitmap::Flush() const {
    if (FDC != nullptr) FDC->Flush();
}

void TBitmap::Rebind() {
    auto dc = std::make_unique<TzpBitmapDC>(FImage);
    // The canvas moves to the new context before the old one is destroyed by the move below.
    if (FCanvas != nullptr) FCanvas->Attach(*dc);
    FDC = std::move(dc);
}

bool TBitmap::SetSize(int width, int height) {
    // Negative sizes and areas over kMaxBitmapPixels fail with the bitmap unchanged; the product
    // is taken in 64 bits so 100000 × 100000 cannot overflow int.
    if (width < 0 || height < 0 || static_cast<std::int64_t>(width) * height > kMaxBitmapPixels) return false;
    if (width == Width() && height == Height()) return true;
    Flush();
    QImage resized;
    // A zero width or height leaves a null image. The new area is white and the old pixels are
    // copied row by row into the top-left corner: 100×50 resized to 80×60 keeps 80×50 and leaves
    // the last 10 rows white.
    if (width > 0 && height > 0) {
        resized = QImage(width, height, StorageFormat(FFormat));
        // Allocation failure returns false with the old image kept.
        if (resized.isNull()) return false;
        resized.fill(Qt::white);
        if (!FImage.isNull()) {
            const int w = std::min(width, FImage.width()), h = std::min(height, FImage.height());
            for (int y = 0; y < h; ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(FImage.constScanLine(y)), w,
                            reinterpret_cast<QRgb*>(resized.scanLine(y)));
        }
    }
    FImage = resized;
    if (FDC != nullptr) Rebind();
    return true;
}

void TBitmap::ApplyFormat() {
    if (FFormat != TPixelFormat::pf1bit) return;
    for (int y = 0; y < FImage.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        // Threshold at gray 128: (100, 150, 200) gives qGray 140 and turns white.
        for (int x = 0; x < FImage.width(); ++x) line[x] = qGray(line[x]) >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    format = Held(format);
    if (format == FFormat) return;
    Flush();
    FFormat = format;
    // A null image stays null; otherwise pixels convert to the storage format before a 1-bit
    // bitmap reduces them to black and white.
    if (!FImage.isNull()) FImage = FImage.convertToFormat(StorageFormat(FFormat));
    ApplyFormat();
    if (FDC != nullptr) Rebind();
}

TCanvas& TBitmap::Canvas() {
    if (FCanvas == nullptr) {
        // Made together once; afterwards Rebind keeps this canvas on the current context.
        FDC = std::make_unique<TzpBitmapDC>(FImage);
        FCanvas = std::make_unique<TCanvas>(*FDC);
    }
    return *FCanvas;
}

const QImage& TBitmap::Image() const {
    Flush();
    return FImage;
}

void TBitmap::SetImage(const QImage& image) {
    Flush();
    // Converting to the storage format lets ApplyFormat and the blits read every line as QRgb.
    FImage = image.isNull() ? QImage() : image.convertToFormat(StorageFormat(FFormat));
    ApplyFormat();
    if (FDC != nullptr) Rebind();
}

TzpDib TBitmap::ToDib() const {
    const int bits = FFormat == TPixelFormat::pf1bit ? 1 : FFormat == TPixelFormat::pf32bit ? 32 : 24;
    TzpDib dib = ImageToDib(Image(), bits);
    // Index 0 black and 1 white, the only values ApplyFormat leaves.
    if (FFormat == TPixelFormat::pf1bit) dib.Palette = {0x000000, 0xFFFFFF};
    return dib;
}

std::vector<std::uint8_t> TBitmap::SaveToBmp(int pixelsPerMeterX, int pixelsPerMeterY) const {
    return EncodeBmp(ToDib(), pixelsPerMeterX, pixelsPerMeterY);
}

bool TBitmap::LoadFromBmp(std::span<const std::uint8_t> file) {
    const QImage image = DecodeBmp(file);
    if (image.isNull()) return false;
    // The bit count of the file's bitmap header decides the format.
    const unsigned bits = file.size() >= 30 ? file[28] | (file[29] << 8) : 24;
    // Any other bit count, such as 4, 8 or 16, is held as 24 bits.
    FFormat = bits == 1 ? TPixelFormat::pf1bit : bits == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    SetImage(image);
    return true;
}

TColorRef TBitmap::AverageColor() const {
    const QImage& image = Image();
    if (image.isNull()) return RGBColor(255, 255, 255);
    // At most about a million samples.
    const std::int64_t pixels = static_cast<std::int64_t>(image.width()) * image.height();
    // 4000×3000 is 12,000,000 pixels, so step 12 samples every 12th row and column, about 83,500
    // pixels.
    const int step = static_cast<int>(std::max<std::int64_t>(1, pixels / 1'000'000));
    std::uint64_t r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += step) {
            r += qRed(line[x]), g += qGreen(line[x]), b += qBlue(line[x]);
            ++n;
        }
    }
    // n is at least 1 because a non-null image has a pixel at (0, 0).
    return RGBColor(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n));
}

std::unique_ptr<TGraphic> TBitmap::Clone() const { return std::make_unique<TBitmap>(*this); }

void TBitmap::Draw(TzpDeviceContext& dc, const TzpRect& rect) const {
    if (Empty()) return;
    const QImage& image = Image();
    const TzpRect source{0, 0, Width(), Height()};
    const int bits = FFormat == TPixelFormat::pf1bit ? 1 : 24;
    // Only a 32-bit bitmap with translucent pixels and no transparency key is alpha-blended, from
    // premultiplied pixels at full constant alpha; opaque 32-bit images fall through to a 24-bit
    // copy.
    if (FFormat == TPixelFormat::pf32bit && !FTransparent && AnyTranslucent(image)) {
        dc.AlphaBlend(rect, source, PremultipliedDib(image), 255, FBlendMode);
        return;
    }
    if (!FTransparent) {
        // Without a key the picture is copied in one SRCCOPY blit at 1 or 24 bits.
        TzpDib dib = ImageToDib(image, bits);
        if (bits == 1) dib.Palette = {0x000000, 0xFFFFFF};
        dc.StretchDIBits(rect, source, dib, SRCCOPY);
        return;
    }
    // Transparent: the destination is kept under a white mask where the key
    // colour is (AND), and the picture with black there is added (OR).
    const QRgb key = FTransparentColor == clDefault ? image.pixel(0, Height() - 1) & 0x00FFFFFF
                                                    : ToQRgb(ColorToRGB(FTransparentColor)) & 0x00FFFFFF;
    QImage mask(image.size(), QImage::Format_RGB32);
    QImage sprite = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* s = reinterpret_cast<QRgb*>(sprite.scanLine(y));
        auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool clear = (s[x] & 0x00FFFFFF) == key;
            m[x] = clear ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            if (clear) s[x] = qRgb(0, 0, 0);
        }
    }
    // Mask pixels are pure black or white, so a 1-bit DIB holds them without loss.
    TzpDib maskDib = ImageToDib(mask, 1);
    maskDib.Palette = {0x000000, 0xFFFFFF};
    // The AND must come first so the picture's area is black before the OR adds the sprite.
    dc.StretchDIBits(rect, source, maskDib, SRCAND);
    dc.StretchDIBits(rect, source, ImageToDib(sprite, 24), SRCPAINT);
}

}  // namespace tolvane
