// Images of the drawing surface, made from a BMP or JPEG file image in
// memory, and the attributes they are drawn through (a colour matrix).
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

class TGPImage : public TGdiplusBase {
public:
    // The stream holds a BMP or JPEG file image. Colour management is not
    // applied either way. On failure the image is empty and the status set.
    explicit TGPImage(std::span<const std::uint8_t> stream, bool useEmbeddedColorManagement = false);

    // Pixels; 0 for an image that failed to load.
    std::uint32_t GetWidth() const;
    std::uint32_t GetHeight() const;

    // The decoded pixels (Format_ARGB32); null when loading failed.
    const QImage& Image() const { return FImage; }

private:
    QImage FImage;
};

class TGPImageAttributes : public TGdiplusBase {
public:
    TGPImageAttributes() = default;

    TGPStatus SetColorMatrix(const TGPColorMatrix& matrix, TGPColorMatrixFlags flags = ColorMatrixFlagsDefault,
                             TGPColorAdjustType type = ColorAdjustTypeDefault);
    TGPStatus ClearColorMatrix(TGPColorAdjustType type = ColorAdjustTypeDefault);
    bool HasColorMatrix() const { return FHasMatrix; }
    const TGPColorMatrix& ColorMatrix() const { return FMatrix; }

private:
    TGPColorMatrix FMatrix;
    bool FHasMatrix = false;
};

// The pixels through a colour matrix: each pixel as the row vector
// (r, g, b, a, 1) with components 0..1 times the matrix, clamped.
QImage ApplyColorMatrix(const QImage& image, const TGPColorMatrix& matrix);

}  // namespace tolvane
