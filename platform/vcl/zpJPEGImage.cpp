/*
 * Holds a JPEG picture as compressed bytes, a decoded bitmap, or both, and makes the missing side
 * only when it is asked for. Assign and LoadFromBytes each set one side and drop the other;
 * SaveToBytes encodes from the bitmap and Bitmap decodes from the bytes, caching the result in
 * mutable members so const callers can fill it. Width and Height are fixed when the image is
 * assigned or loaded, not read back from the bitmap.
 */
#include "platform/vcl/zpJPEGImage.h"

#include <algorithm>

#include "platform/vcl/zpJPEGCodec.h"

namespace tolvane {

// The bitmap is copied deeply, so a copy never shares its cached pixels with the original.
TJPEGImage::TJPEGImage(const TJPEGImage& other)
    : TGraphic(other),
      FQuality(other.FQuality),
      FProgressive(other.FProgressive),
      FGrayscale(other.FGrayscale),
      FWidth(other.FWidth),
      FHeight(other.FHeight),
      FBytes(other.FBytes),
      FHaveBytes(other.FHaveBytes),
      FBitmap(other.FBitmap != nullptr ? std::make_unique<TBitmap>(*other.FBitmap) : nullptr) {}

TJPEGImage& TJPEGImage::operator=(const TJPEGImage& other) {
    if (this != &other) {
        // A full copy is made before any member changes, so if copying the bitmap throws, this
        // object is left as it was.
        TJPEGImage copy(other);
        FQuality = copy.FQuality;
        FProgressive = copy.FProgressive;
        FGrayscale = copy.FGrayscale;
        FWidth = copy.FWidth;
        FHeight = copy.FHeight;
        FBytes = std::move(copy.FBytes);
        FHaveBytes = copy.FHaveBytes;
        FBitmap = std::move(copy.FBitmap);
    }
    return *this;
}

void TJPEGImage::SetCompressionQuality(int quality) { FQuality = std::clamp(quality, 1, 100); }

void TJPEGImage::Assign(const TBitmap& bitmap) {
    FBitmap = std::make_unique<TBitmap>(bitmap);
    FBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    FWidth = bitmap.Width();
    FHeight = bitmap.Height();
    // With the bytes cleared, the next SaveToBytes encodes this bitmap.
    FBytes.clear();
    FHaveBytes = false;
}

bool TJPEGImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
    TzpJpegInfo info;
    // On failure no member has been touched yet, so the image is unchanged.
    if (!ReadJpegInfo(bytes, info)) return false;
    FBytes = std::move(bytes);
    FHaveBytes = true;
    FWidth = info.Width;
    FHeight = info.Height;
    // Dropping the old bitmap makes Bitmap decode the new bytes.
    FBitmap.reset();
    return true;
}

void TJPEGImage::Compress() {
    if (FBitmap == nullptr) return;
    // Unlike SaveToBytes, this encodes again even when bytes exist, so changed quality or
    // grayscale settings take effect.
    FBytes = EncodeJpeg(FBitmap->Image(), FQuality, FProgressive, FGrayscale);
    FHaveBytes = true;
}

const std::vector<std::uint8_t>& TJPEGImage::SaveToBytes() const {
    // Loaded bytes are returned as they are; with no bitmap, or an empty one, the result is an
    // empty vector.
    if (!FHaveBytes && FBitmap != nullptr && !FBitmap->Empty()) {
        FBytes = EncodeJpeg(FBitmap->Image(), FQuality, FProgressive, FGrayscale);
        FHaveBytes = true;
    }
    return FBytes;
}

const TBitmap& TJPEGImage::Bitmap() const {
    if (FBitmap == nullptr) {
        FBitmap = std::make_unique<TBitmap>();
        // Without bytes, or when decoding gives a null image, the cached bitmap stays empty and is
        // not decoded again until new bytes are loaded.
        if (FHaveBytes) FBitmap->SetImage(DecodeJpeg(FBytes));
    }
    return *FBitmap;
}

int TJPEGImage::Width() const { return FWidth; }
int TJPEGImage::Height() const { return FHeight; }

void TJPEGImage::Draw(TzpDeviceContext& dc, const TzpRect& rect) const { Bitmap().Draw(dc, rect); }

}  // namespace tolvane
