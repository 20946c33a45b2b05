// A JPEG image as a picture: the compressed bytes, and the bitmap they
// decode to, each made from the other when asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpGraphic.h"

namespace tolvane {

class TJPEGImage : public TGraphic {
public:
    TJPEGImage() = default;
    TJPEGImage(const TJPEGImage& other);
    TJPEGImage& operator=(const TJPEGImage& other);

    // 1..100 (clamped), used the next time the bitmap is compressed.
    int CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(int quality);
    bool ProgressiveEncoding() const { return FProgressive; }
    void SetProgressiveEncoding(bool progressive) { FProgressive = progressive; }
    // Compress one gray component instead of colour.
    bool Grayscale() const { return FGrayscale; }
    void SetGrayscale(bool grayscale) { FGrayscale = grayscale; }

    // Takes a copy of the bitmap; the bytes are made from it when asked for.
    void Assign(const TBitmap& bitmap);
    // False (image unchanged) for bytes that are not a JPEG file.
    bool LoadFromBytes(std::vector<std::uint8_t> bytes);
    // The JPEG file (compressed now when the image came from a bitmap).
    const std::vector<std::uint8_t>& SaveToBytes() const;
    // Compresses the bitmap again with the current settings.
    void Compress();

    // The decoded pixels (an empty bitmap when the bytes do not decode).
    const TBitmap& Bitmap() const;

    int Width() const override;
    int Height() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }
    void Draw(TzpDeviceContext& dc, const TzpRect& rect) const override;

private:
    int FQuality = 90;
    bool FProgressive = false;
    bool FGrayscale = false;
    int FWidth = 0;
    int FHeight = 0;
    // Whichever was set last is the source of the other, made on demand.
    mutable std::vector<std::uint8_t> FBytes;
    mutable bool FHaveBytes = false;
    mutable std::unique_ptr<TBitmap> FBitmap;
};

}  // namespace tolvane
