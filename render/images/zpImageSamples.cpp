// Image samples: row unpacking, the /Decode mapping, palettes and colour
// conversion.
#include "render/images/zpImageSamples.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/content/zpColorSpaces.h"

namespace tolvane {

namespace {

// sRGB transfer curve of a linear value.
double Compand(double v) {
    // Clamping comes first, so the negative values that LabToRgb's matrix can give never reach
    // pow. For example, 0.5 gives 1.055 · 0.5^(1/2.4) − 0.055 ≈ 0.735.
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

}  // namespace

// Rounds the row up to whole bytes: width 10 with 3 components at 4 bits is 120 bits, or 15 bytes;
// width 5 at 1 bit is 1 byte. Bad dimensions give nullopt.
std::optional<std::size_t> ImageRowBytes(std::int64_t width, int components, int bpc) {
    if (width <= 0 || width > std::numeric_limits<std::int32_t>::max() || components < 1 ||
        components > kMaxImageComponents || !ValidBitsPerComponent(bpc))
        return std::nullopt;
    // At most 2^31 × 32 × 16 bits: no overflow in 64 bits.
    const std::int64_t bits = width * components * bpc;
    return static_cast<std::size_t>((bits + 7) / 8);
}

// Exactly out.size() samples are produced, and any byte past the end of the row reads as zero.
void UnpackRow(std::span<const std::uint8_t> row, int bpc, std::span<std::uint16_t> out) {
    const std::size_t n = out.size();
    switch (bpc) {
        case 8:
            for (std::size_t i = 0; i < n; ++i) out[i] = i < row.size() ? row[i] : 0;
            return;
        // Sixteen-bit samples are big-endian: the high byte comes first.
        case 16:
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t at = 2 * i;
                const unsigned hi = at < row.size() ? row[at] : 0, lo = at + 1 < row.size() ? row[at + 1] : 0;
                out[i] = static_cast<std::uint16_t>((hi << 8) | lo);
            }
            return;
        default: {  // 1, 2 or 4 bits, most significant first
            const unsigned mask = (1u << bpc) - 1;
            const std::size_t perByte = static_cast<std::size_t>(8 / bpc);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t at = i / perByte;
                if (at >= row.size()) {
                    out[i] = 0;
                    continue;
                }
                // For bpc 2 and i = 5, the sample is in byte 1, at shift 8 − 2·2 = 4, which
                // selects bits 5 and 4.
                const int shift = 8 - bpc * static_cast<int>(i % perByte + 1);
                out[i] = static_cast<std::uint16_t>((row[at] >> shift) & mask);
            }
        }
    }
}

std::vector<double> DefaultDecode(const TzpImageColorSpace& cs, int bpc) {
    switch (cs.Family) {
        // For Indexed, the decoded value is the palette index itself: 0 to 2^bpc − 1.
        case TzpImageColorFamily::Indexed: return {0.0, static_cast<double>((1 << bpc) - 1)};
        case TzpImageColorFamily::Lab:
            return {0.0, 100.0, cs.LabRange[0], cs.LabRange[1], cs.LabRange[2], cs.LabRange[3]};
        default: {
            std::vector<double> decode;
            for (int i = 0; i < cs.Components; ++i) decode.insert(decode.end(), {0.0, 1.0});
            return decode;
        }
    }
}

TzpSampleConverter::TzpSampleConverter(const TzpImageColorSpace& cs, int bpc, std::span<const double> decode)
    : FSpace(cs), FComponents(std::clamp(cs.Components, 1, kMaxImageComponents)), FLevels(1 << bpc) {
    // The defaults are padded with zeros, or cut, to two numbers per component.
    std::vector<double> pairs = DefaultDecode(FSpace, bpc);
    pairs.resize(2 * static_cast<std::size_t>(FComponents), 0.0);
    // A /Decode array shorter than the pairs is ignored whole; in a long enough one, each
    // non-finite entry keeps its default.
    if (decode.size() >= pairs.size()) {
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (std::isfinite(decode[i])) pairs[i] = decode[i];
    }
    const double maxSample = FLevels - 1;
    const auto levels = static_cast<std::size_t>(FLevels);
    auto decoded = [&](int component, std::size_t s) {
        const double lo = pairs[2 * component], hi = pairs[2 * component + 1];
        // Linear from lo at sample 0 to hi at the largest sample. At bpc 8 with [0 1], sample 51
        // gives 0.2; at bpc 4 with Indexed's [0 15], sample 7 gives index 7.
        return lo + static_cast<double>(s) * (hi - lo) / maxSample;
    };
    switch (FSpace.Family) {
        case TzpImageColorFamily::Indexed: {
            // An empty palette gets one black entry, so every index has a colour to land on.
            if (FSpace.Palette.empty()) FSpace.Palette.assign(1, 0);
            const int hival = static_cast<int>(FSpace.Palette.size()) - 1;
            FIndex.resize(levels);
            for (std::size_t s = 0; s < levels; ++s)
                FIndex[s] = static_cast<std::uint8_t>(std::clamp<long>(std::lround(decoded(0, s)), 0, hival));
            break;
        }
        case TzpImageColorFamily::Lab:
            // Lab keeps the decoded values as doubles, because the conversion needs L*, a* and b*
            // themselves, not bytes.
            FValues.resize(3 * levels);
            for (int c = 0; c < 3; ++c)
                for (std::size_t s = 0; s < levels; ++s) FValues[c * levels + s] = decoded(c, s);
            break;
        default:
            // Other spaces store, for each component and sample value, the byte that ComponentByte
            // gives for the decoded value. The table runs component by component, each block
            // having levels entries.
            FBytes.resize(static_cast<std::size_t>(FComponents) * levels);
            for (int c = 0; c < FComponents; ++c)
                for (std::size_t s = 0; s < levels; ++s) FBytes[c * levels + s] = ComponentByte(decoded(c, s));
    }
}

void TzpSampleConverter::ConvertRow(std::span<const std::uint16_t> samples, TzpPixel* out, int width) const {
    const std::size_t n = static_cast<std::size_t>(FComponents);
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0));
    // Samples the row lacks read as zero.
    std::vector<std::uint16_t> padded;
    // With width 4 and 3 components, a row of 10 samples gets its last two read as zero.
    if (samples.size() < count * n) {
        padded.assign(count * n, 0);
        std::copy(samples.begin(), samples.end(), padded.begin());
        samples = padded;
    }
    const std::size_t levels = static_cast<std::size_t>(FLevels);
    // Masking keeps an out-of-range sample within the table: 300 at bpc 8 becomes 44.
    const std::size_t mask = levels - 1;  // samples keep to their bit depth
    const std::uint8_t* bytes = FBytes.data();
    const std::uint16_t* in = samples.data();
    // A space with a converter gets decoded Lab values one pixel at a time here. Other families
    // with a converter, except Indexed, get a whole row of decoded bytes below.
    if (FSpace.Converter && FSpace.Family == TzpImageColorFamily::Lab) {
        for (std::size_t x = 0; x < count; ++x, in += 3) {
            const double lab[3] = {FValues[in[0] & mask], FValues[levels + (in[1] & mask)],
                                   FValues[2 * levels + (in[2] & mask)]};
            const TzpRGBBytes rgb = FSpace.Converter->ToRGB(lab);
            out[x] = MakePixel(rgb.R, rgb.G, rgb.B);
        }
        return;
    }
    if (FSpace.Converter && FSpace.Family != TzpImageColorFamily::Indexed) {
        // The decoded components as bytes, converted a row at a time.
        std::vector<std::uint8_t> components(count * n);
        // Sample i belongs to component i mod n, whose block of the table starts at (i mod
        // n)·levels.
        for (std::size_t i = 0; i < count * n; ++i) components[i] = bytes[(i % n) * levels + (in[i] & mask)];
        FSpace.Converter->ConvertBytes(components.data(), out, count);
        return;
    }
    // Subtractive ink with black added, clipped at 0: cyan 100 with black 50 gives 255 − 150 =
    // 105.
    auto ink = [](int a, int k) { return 255 - std::min(255, a + k); };
    switch (FSpace.Family) {
        case TzpImageColorFamily::Gray:
        case TzpImageColorFamily::Separation: {
            // A Separation tint is ink, so tint 255 gives black.
            const bool subtractive = FSpace.Family == TzpImageColorFamily::Separation;
            for (std::size_t x = 0; x < count; ++x) {
                const int v = bytes[in[x] & mask];
                const int g = subtractive ? 255 - v : v;
                out[x] = MakePixel(g, g, g);
            }
            return;
        }
        case TzpImageColorFamily::RGB:
            for (std::size_t x = 0; x < count; ++x, in += 3)
                out[x] = MakePixel(bytes[in[0] & mask], bytes[levels + (in[1] & mask)], bytes[2 * levels + (in[2] & mask)]);
            return;
        case TzpImageColorFamily::CMYK:
            for (std::size_t x = 0; x < count; ++x, in += 4) {
                const int k = bytes[3 * levels + (in[3] & mask)];
                out[x] = MakePixel(ink(bytes[in[0] & mask], k), ink(bytes[levels + (in[1] & mask)], k),
                              ink(bytes[2 * levels + (in[2] & mask)], k));
            }
            return;
        case TzpImageColorFamily::DeviceN:
            for (std::size_t x = 0; x < count; ++x, in += n) {
                // Four DeviceN components are read as CMYK. Any other count subtracts the sum of
                // its components from white: 100 and 80 give 75.
                if (n == 4) {
                    const int k = bytes[3 * levels + (in[3] & mask)];
                    out[x] = MakePixel(ink(bytes[in[0] & mask], k), ink(bytes[levels + (in[1] & mask)], k),
                                  ink(bytes[2 * levels + (in[2] & mask)], k));
                } else {
                    int total = 0;
                    for (std::size_t c = 0; c < n; ++c) total += bytes[c * levels + (in[c] & mask)];
                    const int v = ink(total, 0);
                    out[x] = MakePixel(v, v, v);
                }
            }
            return;
        case TzpImageColorFamily::Indexed:
            // Palette entries hold RGB only, so the pixel is made opaque here.
            for (std::size_t x = 0; x < count; ++x) out[x] = 0xFF000000u | FSpace.Palette[FIndex[in[x] & mask]];
            return;
        case TzpImageColorFamily::Lab:
            for (std::size_t x = 0; x < count; ++x, in += 3)
                out[x] = LabToRgb(FValues[in[0] & mask], FValues[levels + (in[1] & mask)],
                                  FValues[2 * levels + (in[2] & mask)]);
            return;
    }
}

std::vector<bool> MaskLevels(int bpc, std::span<const double> decode) {
    const int levels = 1 << bpc;
    double lo = 0, hi = 1;
    // The decode pair is used only when both numbers are finite; otherwise [0 1] applies.
    if (decode.size() >= 2 && std::isfinite(decode[0]) && std::isfinite(decode[1])) lo = decode[0], hi = decode[1];
    std::vector<bool> on(static_cast<std::size_t>(levels));
    // At bpc 8 with [0 1], sample 128 decodes to about 0.502 and is on, while 127 decodes to about
    // 0.498 and is off; with [1 0] at bpc 1, only sample 0 is on.
    for (int s = 0; s < levels; ++s) on[static_cast<std::size_t>(s)] = lo + s * (hi - lo) / (levels - 1) >= 0.5;
    return on;
}

TzpPixel CMYKToRgb(double c, double m, double y, double k) {
    const TzpRGBBytes rgb = CmykToRgb(c, m, y, k);
    return MakePixel(rgb.R, rgb.G, rgb.B);
}

TzpPixel LabToRgb(double l, double a, double b) {
    // L*a*b* to XYZ relative to the space's white point, scaled to the D65
    // white (so that white stays white), then to linear sRGB.
    const double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    // The inverse of the CIE f function: the cube above 6/29, a straight line below it.
    auto finv = [](double t) { return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0); };
    const double x = 0.9505 * finv(fx), yy = 1.0 * finv(fy), z = 1.089 * finv(fz);
    // Linear sRGB from XYZ. For L* 100 with a* = b* = 0, x = 0.9505, y = 1 and z = 1.089, which
    // give r, g and b of about 1, so white maps to 255.
    const double r = 3.2406 * x - 1.5372 * yy - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * yy + 0.0415 * z;
    const double bl = 0.0557 * x - 0.2040 * yy + 1.0570 * z;
    return MakePixel(ComponentByte(Compand(r)), ComponentByte(Compand(g)), ComponentByte(Compand(bl)));
}

std::vector<std::uint32_t> ExpandPalette(std::span<const std::uint8_t> lookup, const TzpImageColorSpace& base,
                                         int hival) {
    // Up to 256 entries; lookup bytes past the end of the table read as zero.
    hival = std::clamp(hival, 0, 255);
    const int n = std::clamp(base.Components, 1, kMaxImageComponents);
    const std::size_t entries = static_cast<std::size_t>(hival) + 1;
    // The palette is one row of 8-bit samples in the base space.
    std::vector<std::uint16_t> samples(entries * static_cast<std::size_t>(n), 0);
    for (std::size_t i = 0; i < samples.size() && i < lookup.size(); ++i) samples[i] = lookup[i];
    std::vector<TzpPixel> row(entries);
    TzpImageColorSpace space = base;
    if (space.Family == TzpImageColorFamily::Indexed) space = TzpImageColorSpace::RGB();  // not allowed as a base
    // No /Decode array is given, so each component uses its default range.
    TzpSampleConverter(space, 8).ConvertRow(samples, row.data(), static_cast<int>(entries));
    std::vector<std::uint32_t> palette(entries);
    // Alpha is stripped; ConvertRow with Indexed puts it back as opaque.
    for (std::size_t i = 0; i < entries; ++i) palette[i] = row[i] & 0x00FFFFFFu;
    return palette;
}

TzpRasterImage BuildBitmap(std::span<const std::uint8_t> data, int width, int height, int bpc, const TzpImageColorSpace& cs,
                   std::span<const double> decode) {
    const auto rowBytes = ImageRowBytes(width, cs.Components, bpc);
    if (!rowBytes || height <= 0) return {};
    TzpRasterImage image(width, height, TzpRasterFormat::rfRGB32);
    if (image.IsNull()) return {};
    const TzpSampleConverter converter(cs, bpc, decode);
    auto rowAt = [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * *rowBytes;
        return start < data.size() ? data.subspan(start, std::min(*rowBytes, data.size() - start))
                                   : std::span<const std::uint8_t>();
    };
    // With one component at up to 8 bits, the colours of all 2^bpc sample values are computed
    // once, and each pixel looks its colour up.
    if (converter.Components() == 1 && bpc <= 8) {
        // One component: the colour of every sample value, looked up per pixel.
        const std::size_t levels = std::size_t{1} << bpc;
        std::vector<std::uint16_t> values(levels);
        for (std::size_t v = 0; v < levels; ++v) values[v] = static_cast<std::uint16_t>(v);
        std::vector<TzpPixel> colours(levels);
        converter.ConvertRow(values, colours.data(), static_cast<int>(levels));
        const int perByte = 8 / bpc;
        const unsigned mask = static_cast<unsigned>(levels - 1);
        for (int y = 0; y < height; ++y) {
            const std::span<const std::uint8_t> row = rowAt(y);
            TzpPixel* out = image.Row(y);
            int x = 0;
            for (std::size_t i = 0; i < row.size() && x < width; ++i) {
                const unsigned byte = row[i];
                // Samples come most significant first: at bpc 2, the byte 0b11100100 gives 3, 2,
                // 1, 0.
                for (int k = 1; k <= perByte && x < width; ++k) out[x++] = colours[(byte >> (8 - k * bpc)) & mask];
            }
            // Pixels the row's data does not reach take the colour of sample 0.
            for (; x < width; ++x) out[x] = colours[0];
        }
        return image;
    }
    // The general path unpacks each row and converts it through the tables.
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(converter.Components()));
    for (int y = 0; y < height; ++y) {
        UnpackRow(rowAt(y), bpc, samples);
        converter.ConvertRow(samples, image.Row(y), width);
    }
    return image;
}

}  // namespace tolvane
