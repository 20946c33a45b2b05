// Transparency of images.
#include "render/images/zpImageMasks.h"

#include <algorithm>

#include "render/images/zpImageSamples.h"

namespace tolvane {

namespace {

// The bytes of row y, cut short at the end of the data, or an empty span when the row starts past
// it; UnpackRow then reads the missing samples as zero. With rowBytes 10 and 25 bytes of data, row
// 2 has 5 bytes and row 3 none.
std::span<const std::uint8_t> RowOf(std::span<const std::uint8_t> data, std::size_t rowBytes, int y) {
    const std::size_t start = static_cast<std::size_t>(y) * rowBytes;
    if (start >= data.size()) return {};
    return data.subspan(start, std::min(rowBytes, data.size() - start));
}

}  // namespace

TzpRasterImage BuildStencilMask(std::span<const std::uint8_t> data, int width, int height, int bpc,
                        std::span<const double> decode) {
    const auto rowBytes = ImageRowBytes(width, 1, bpc);
    // A width, bit depth or height that ImageRowBytes or this check rejects gives a null image.
    if (!rowBytes || height <= 0) return {};
    TzpRasterImage mask(width, height, TzpRasterFormat::rfARGB32);
    if (mask.IsNull()) return {};
    // The table has one entry per raw sample value (1 << bpc), so each unpacked sample can index
    // it directly.
    const std::vector<bool> on = MaskLevels(bpc, decode);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        UnpackRow(RowOf(data, *rowBytes, y), bpc, samples);
        TzpPixel* line = mask.Row(y);
        // A sample whose decoded value is at least 0.5 becomes transparent, and any other becomes
        // opaque black. With bpc 1 and the default decode [0 1], sample 0 paints and sample 1 does
        // not; the decode [1 0] swaps them.
        for (int x = 0; x < width; ++x) line[x] = on[samples[static_cast<std::size_t>(x)]] ? 0u : 0xFF000000u;
    }
    return mask;
}

TzpRasterImage BuildColorKeyMask(std::span<const std::uint8_t> data, int width, int height, int components, int bpc,
                         std::span<const std::int64_t> ranges) {
    const auto rowBytes = ImageRowBytes(width, components, bpc);
    // Two range numbers are needed for each component; with fewer, no mask is built.
    if (!rowBytes || height <= 0 || ranges.size() < 2 * static_cast<std::size_t>(components)) return {};
    TzpRasterImage mask(width, height, TzpRasterFormat::rfAlpha8);
    if (mask.IsNull()) return {};
    const auto n = static_cast<std::size_t>(components);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) * n);
    for (int y = 0; y < height; ++y) {
        UnpackRow(RowOf(data, *rowBytes, y), bpc, samples);
        std::uint8_t* line = mask.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            bool keyed = true;
            // The raw samples are compared, not their decoded values, and the test stops at the
            // first component outside its pair. With ranges [0 10 0 10 0 10], the pixel (5, 5, 20)
            // fails on its third component and stays opaque.
            for (std::size_t c = 0; c < n && keyed; ++c) {
                const std::int64_t s = samples[static_cast<std::size_t>(x) * n + c];
                keyed = s >= ranges[2 * c] && s <= ranges[2 * c + 1];
            }
            line[x] = keyed ? 0 : 255;
        }
    }
    return mask;
}

TzpRasterImage ApplyMask(const TzpRasterImage& image, const TzpRasterImage& mask) {
    TzpRasterImage out = image.Converted(TzpRasterFormat::rfARGB32);
    if (out.IsNull() || mask.IsNull()) return out;
    const bool alphaMask = mask.HasAlpha();
    const bool coverageOnly = mask.Format() == TzpRasterFormat::rfAlpha8;
    // An rfAlpha8 mask is read as one byte per pixel; any other format is converted so that each
    // mask pixel can be read as a TzpPixel.
    const TzpRasterImage m = coverageOnly ? mask : mask.Converted(TzpRasterFormat::rfARGB32);
    const int w = out.Width(), h = out.Height(), mw = m.Width(), mh = m.Height();
    std::vector<int> columns(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        columns[static_cast<std::size_t>(x)] = static_cast<int>((static_cast<std::int64_t>(x) * mw + mw / 2) / w);
    for (int y = 0; y < h; ++y) {
        const int my = static_cast<int>(std::min<std::int64_t>((static_cast<std::int64_t>(y) * mh + mh / 2) / h, mh - 1));
        TzpPixel* line = out.Row(y);
        const std::uint8_t* mline = m.ConstScanLine(my);
        for (int x = 0; x < w; ++x) {
            const int mx = std::min(columns[static_cast<std::size_t>(x)], mw - 1);
            int coverage;
            if (coverageOnly) {
                coverage = mline[mx];
            } else {
                const TzpPixel p = reinterpret_cast<const TzpPixel*>(mline)[mx];
                // Coverage comes from the alpha of a mask that has one, and otherwise from its red
                // channel.
                coverage = alphaMask ? PixelAlpha(p) : PixelRed(p);
            }
            const TzpPixel p = line[x];
            // The image's own alpha is scaled by the coverage, truncating: an alpha of 200 with a
            // coverage of 100 becomes 78.
            line[x] = MakePixel(PixelRed(p), PixelGreen(p), PixelBlue(p), PixelAlpha(p) * coverage / 255);
        }
    }
    return out;
}

}  // namespace tolvane
