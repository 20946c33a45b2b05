/*
 * Decodes a BMP or JPEG file image held in memory into a 32-bit ARGB QImage, choosing the decoder
 * by the leading signature bytes. Failures are recorded through the base class status and leave
 * the image null. Width and height are read from that stored image. The attributes class keeps one
 * checked colour matrix and a flag saying whether one is set. ApplyColorMatrix runs a matrix over
 * every pixel, with a shorter path when only the alpha scale differs from a default-constructed
 * matrix.
 */
#include "platform/gdiplus/zpGPImage.h"

#include <algorithm>
#include <cmath>

#include "platform/vcl/zpBmpCodec.h"
#include "platform/vcl/zpJPEGCodec.h"

namespace tolvane {

TGPImage::TGPImage(std::span<const std::uint8_t> stream, bool /*useEmbeddedColorManagement*/) {
    QImage decoded;
    // The size checks keep short streams from being indexed past their end, so an empty or
    // one-byte stream falls through to UnknownImageFormat.
    if (stream.size() >= 2 && stream[0] == 'B' && stream[1] == 'M')
        decoded = DecodeBmp(stream);
    else if (stream.size() >= 3 && stream[0] == 0xFF && stream[1] == 0xD8 && stream[2] == 0xFF)
        decoded = DecodeJpeg(stream).QtImage();
    else {
        SetStatus(UnknownImageFormat);
        return;
    }
    // A recognised signature with a body that will not decode gives InvalidParameter rather than
    // UnknownImageFormat.
    if (decoded.isNull()) {
        SetStatus(InvalidParameter);
        return;
    }
    // The conversion fixes the layout that ApplyColorMatrix and callers of Image() read as QRgb
    // scan lines. A null result here is reported as OutOfMemory.
    FImage = decoded.convertToFormat(QImage::Format_ARGB32);
    if (FImage.isNull()) SetStatus(OutOfMemory);
}

std::uint32_t TGPImage::GetWidth() const {
    if (FImage.isNull()) {
        SetStatus(InvalidParameter);
        return 0;
    }
    return static_cast<std::uint32_t>(FImage.width());
}

std::uint32_t TGPImage::GetHeight() const {
    if (FImage.isNull()) {
        SetStatus(InvalidParameter);
        return 0;
    }
    return static_cast<std::uint32_t>(FImage.height());
}

TGPStatus TGPImageAttributes::SetColorMatrix(const TGPColorMatrix& matrix, TGPColorMatrixFlags flags,
                                             TGPColorAdjustType type) {
    // Unsupported flags or adjust types are rejected before anything is stored, so any earlier
    // matrix and FHasMatrix stay as they were.
    if (flags != ColorMatrixFlagsDefault || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap))
        return SetStatus(InvalidParameter);
    // A NaN or infinity in any of the 25 entries rejects the whole matrix.
    for (const auto& row : matrix.m)
        for (float v : row)
            if (!std::isfinite(v)) return SetStatus(InvalidParameter);
    FMatrix = matrix;
    FHasMatrix = true;
    return Ok;
}

TGPStatus TGPImageAttributes::ClearColorMatrix(TGPColorAdjustType) {
    FMatrix = TGPColorMatrix{};
    FHasMatrix = false;
    return Ok;
}

QImage ApplyColorMatrix(const QImage& source, const TGPColorMatrix& matrix) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const TGPColorMatrix identity;
    bool onlyAlpha = true;  // the common case: identity with an alpha factor
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (!(r == 3 && c == 3) && matrix.m[r][c] != identity.m[r][c]) onlyAlpha = false;
    // For example, 0.5 gives lround(127.5) = 128, and results below 0 or above 1 clamp to 0 or
    // 255.
    auto to8 = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (onlyAlpha) {
                // Alpha 200 with m[3][3] = 0.5 gives 200 / 255 · 0.5 · 255 = 100. Red, green and
                // blue are copied unchanged.
                line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), to8(qAlpha(p) / 255.0 * matrix.m[3][3]));
                continue;
            }
            // The constant 1.0 makes row 4 of the matrix an offset added to every channel. For
            // example, m[4][0] = 0.1 adds about 26 to red.
            const double v[5] = {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0, qAlpha(p) / 255.0, 1.0};
            double o[4];
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                // Each output channel is the dot product of v with column c, so the matrix's fifth
                // column is never read.
                for (int r = 0; r < 5; ++r) sum += v[r] * matrix.m[r][c];
                o[c] = sum;
            }
            line[x] = qRgba(to8(o[0]), to8(o[1]), to8(o[2]), to8(o[3]));
        }
    }
    return image;
}

}  // namespace tolvane
