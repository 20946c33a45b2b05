// JPEG encoding and decoding over libjpeg. Decoding reads baseline and
// progressive files with one (gray), three (YCbCr or RGB) or four (CMYK or
// YCCK, inverted as Adobe writes them when the Adobe marker is present)
// components, and gives RGB.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/zpRasterImage.h"

namespace tolvane {

struct TzpJpegInfo {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    bool Progressive = false;
    bool Adobe = false;        // an Adobe APP14 marker was seen
    int AdobeTransform = 0;    // its colour transform: 0 none/CMYK, 1 YCbCr, 2 YCCK
};

// Reads the header only. False (with a message) for data that is not a JPEG file.
bool ReadJpegInfo(std::span<const std::uint8_t> data, TzpJpegInfo& info, std::string* error = nullptr);

// The whole image as rfRGB32; a null image (with a message) on failure.
// Data cut short decodes as far as it goes (the rest gray, as libjpeg fills it).
TzpRasterImage DecodeJpeg(std::span<const std::uint8_t> data, std::string* error = nullptr);

// The components as stored, for callers that give them a meaning of their
// own (PDF images: a colour space and a /Decode array): YCbCr comes back as
// RGB and YCCK as CMYK, and nothing is inverted, whatever an Adobe marker
// says. Rows from the top, Width × Components bytes each.
struct TzpJpegSamples {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    std::vector<std::uint8_t> Bytes;
};

// False (with a message) for data DecodeJpeg would refuse; data cut short
// decodes as far as it goes.
bool DecodeJpegSamples(std::span<const std::uint8_t> data, TzpJpegSamples& samples, std::string* error = nullptr);

// Quality 1..100 (clamped); grayscale writes one component.
std::vector<std::uint8_t> EncodeJpeg(const QImage& image, int quality, bool progressive, bool grayscale = false);

}  // namespace tolvane
