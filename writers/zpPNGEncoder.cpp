#include "writers/zpPNGEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/zpPDFExceptions.h"
#include "writers/zpPNGChunks.h"
#include "writers/zpZlibCompress.h"

namespace tolvane {

namespace {

constexpr std::size_t SamplesPerPixel(TzpPNGColorType type) {
    switch (type) {
        case TzpPNGColorType::ctGrayscale: return 1;
        case TzpPNGColorType::ctRGB: return 3;
        case TzpPNGColorType::ctRGBA: return 4;
        case TzpPNGColorType::ctGrayAlpha: return 2;
    }
    return 3;
}

constexpr std::uint8_t ColorTypeCode(TzpPNGColorType type) {
    switch (type) {
        case TzpPNGColorType::ctGrayscale: return 0;
        case TzpPNGColorType::ctRGB: return 2;
        case TzpPNGColorType::ctRGBA: return 6;
        case TzpPNGColorType::ctGrayAlpha: return 4;
    }
    return 2;
}

// Byte offsets of red, green and blue inside one source pixel.
template <TzpPixelLayout L>
struct TzpLayoutTraits;
template <>
struct TzpLayoutTraits<TzpPixelLayout::plRGB24> {
    static constexpr std::size_t Step = 3, R = 0, G = 1, B = 2;
};
template <>
struct TzpLayoutTraits<TzpPixelLayout::plRGB32> {
    static constexpr bool Little = std::endian::native == std::endian::little;
    static constexpr std::size_t Step = 4, R = Little ? 2 : 1, G = Little ? 1 : 2, B = Little ? 0 : 3;
};

// Writes rows [first, first + count) of the picture as PNG scanlines
// (filter byte 0, then the samples) to out; returns the end of what it wrote.
using TzpRowBuilder = std::uint8_t* (*)(const TzpPixelBuffer&, std::int32_t first, std::int32_t count,
                                         std::uint8_t alpha, std::uint8_t* out);

template <TzpPNGColorType CT, TzpPixelLayout L>
std::uint8_t* BuildRows(const TzpPixelBuffer& picture, std::int32_t first, std::int32_t count, std::uint8_t alpha,
                        std::uint8_t* out) {
    using T = TzpLayoutTraits<L>;
    const std::size_t width = static_cast<std::size_t>(picture.Width);
    for (std::int32_t y = first; y < first + count; ++y) {
        const std::uint8_t* src = picture.Rows + static_cast<std::ptrdiff_t>(y) * picture.Stride;
        *out++ = 0;
        if constexpr (CT == TzpPNGColorType::ctRGB && L == TzpPixelLayout::plRGB24) {
            std::memcpy(out, src, width * 3);
            out += width * 3;
        } else {
            for (std::size_t x = 0; x < width; ++x, src += T::Step) {
                const unsigned r = src[T::R], g = src[T::G], b = src[T::B];
                if constexpr (CT == TzpPNGColorType::ctGrayscale || CT == TzpPNGColorType::ctGrayAlpha) {
                    *out++ = static_cast<std::uint8_t>((r + g + b) / 3);
                } else {
                    out[0] = static_cast<std::uint8_t>(r);
                    out[1] = static_cast<std::uint8_t>(g);
                    out[2] = static_cast<std::uint8_t>(b);
                    out += 3;
                }
                if constexpr (CT == TzpPNGColorType::ctRGBA || CT == TzpPNGColorType::ctGrayAlpha) *out++ = alpha;
            }
        }
    }
    return out;
}

template <TzpPixelLayout L>
TzpRowBuilder SelectBuilder(TzpPNGColorType type) {
    switch (type) {
        case TzpPNGColorType::ctGrayscale: return &BuildRows<TzpPNGColorType::ctGrayscale, L>;
        case TzpPNGColorType::ctRGB: return &BuildRows<TzpPNGColorType::ctRGB, L>;
        case TzpPNGColorType::ctRGBA: return &BuildRows<TzpPNGColorType::ctRGBA, L>;
        case TzpPNGColorType::ctGrayAlpha: return &BuildRows<TzpPNGColorType::ctGrayAlpha, L>;
    }
    return &BuildRows<TzpPNGColorType::ctRGB, L>;
}

TzpRowBuilder SelectBuilder(TzpPixelLayout layout, TzpPNGColorType type) {
    return layout == TzpPixelLayout::plRGB24 ? SelectBuilder<TzpPixelLayout::plRGB24>(type)
                                             : SelectBuilder<TzpPixelLayout::plRGB32>(type);
}

std::size_t SourceBytesPerPixel(TzpPixelLayout layout) { return layout == TzpPixelLayout::plRGB24 ? 3 : 4; }

void CheckPicture(const TzpPixelBuffer& picture) {
    if (picture.Width <= 0 || picture.Height <= 0 || picture.Rows == nullptr)
        throw Exception("Cannot encode an empty picture as PNG");
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * SourceBytesPerPixel(picture.Layout);
    // The magnitude of the stride, computed without negating a signed value.
    const std::size_t stride = picture.Stride < 0 ? std::size_t{0} - static_cast<std::size_t>(picture.Stride)
                                                  : static_cast<std::size_t>(picture.Stride);
    if (stride < rowBytes) throw Exception("Picture rows overlap: the stride is shorter than a row");
}

void Append16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void WriteHeader(TzpPNGChunkWriter& chunks, const TzpPixelBuffer& picture, TzpPNGColorType type) {
    Bytes data;
    AppendBigEndian32(data, static_cast<std::uint32_t>(picture.Width));
    AppendBigEndian32(data, static_cast<std::uint32_t>(picture.Height));
    data.insert(data.end(), {8, ColorTypeCode(type), 0, 0, 0});
    chunks.WriteChunk("IHDR", data);
}

void WritePixelDimensions(TzpPNGChunkWriter& chunks, const TzpPNGPixelDimensions& dims) {
    if (!dims.Enabled) return;
    Bytes data;
    AppendBigEndian32(data, dims.XPixelsPerUnit);
    AppendBigEndian32(data, dims.YPixelsPerUnit);
    data.push_back(dims.UnitSpecifier == TzpPNGUnitSpecifier::usMeter ? 1 : 0);
    chunks.WriteChunk("pHYs", data);
}

// The transparent colour, for the colour types without an alpha channel.
void WriteTransparency(TzpPNGChunkWriter& chunks, const TzpPNGTransparency& transparency, TzpPNGColorType type) {
    if (!transparency.Enabled) return;
    const unsigned r = RedOf(transparency.TransColor), g = GreenOf(transparency.TransColor),
                   b = BlueOf(transparency.TransColor);
    Bytes data;
    if (type == TzpPNGColorType::ctRGB) {
        Append16(data, r);
        Append16(data, g);
        Append16(data, b);
    } else if (type == TzpPNGColorType::ctGrayscale) {
        Append16(data, (r + g + b) / 3);
    } else {
        return;
    }
    chunks.WriteChunk("tRNS", data);
}

void WriteImageData(TzpPNGChunkWriter& chunks, const TzpPixelBuffer& picture, const TzpPNGEncodeSettings& settings,
                    TzpZlibCompressor& compressor) {
    const TzpRowBuilder build = SelectBuilder(picture.Layout, settings.ColorType);
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(picture.Width) * SamplesPerPixel(settings.ColorType);
    // The whole picture's rows compressed at once: the compressor finds its
    // matches over all of them.
    // Every byte is written by the row builder: no need to clear the rows first.
    const std::size_t size = rowBytes * static_cast<std::size_t>(picture.Height);
    auto rows = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const std::uint8_t* end = build(picture, 0, picture.Height, settings.Transparency.Alpha, rows.get());
    const Bytes compressed = compressor.Compress(std::span<const std::uint8_t>(rows.get(), end));
    rows.reset();
    TzpIDATWriter idat(chunks);
    idat.Write(compressed);
    idat.Finish();
}

void WriteText(TzpPNGChunkWriter& chunks, std::string_view keyword, const std::u16string& text,
               TzpZlibCompressor& compressor) {
    const std::string ansi = WideToAnsi(text);
    const Bytes compressed =
        compressor.Compress(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(ansi.data()), ansi.size()));
    Bytes data(keyword.begin(), keyword.end());
    data.push_back(0);  // end of the keyword
    data.push_back(0);  // compression method: zlib
    data.insert(data.end(), compressed.begin(), compressed.end());
    chunks.WriteChunk("zTXt", data);
}

}  // namespace

TzpPixelBuffer PixelBufferOf(const TzpRasterImage& picture) {
    TzpPixelBuffer buffer;
    buffer.Width = picture.Width();
    buffer.Height = picture.Height();
    buffer.Stride = picture.BytesPerLine();
    buffer.Rows = picture.Bits();
    buffer.Layout = TzpPixelLayout::plRGB32;
    return buffer;
}

void TzpPNGTransparency::SetImageAlpha(int percentage) {
    Alpha = static_cast<std::uint8_t>(std::clamp(percentage, 0, 100) * 255 / 100);
}

std::u16string PNGCopyrightNotice(int year) {
    std::u16string notice = u"Copyright \u00A9 ";
    for (const char c : std::to_string(year)) notice.push_back(static_cast<char16_t>(c));
    notice += u" the Tolvane developers";
    return notice;
}

Bytes EncodePNG(const TzpPixelBuffer& picture, const TzpPNGEncodeSettings& settings, const TzpPNGTexts& texts) {
    CheckPicture(picture);
    TzpZlibCompressor compressor;
    return EncodePNG(picture, settings, texts, compressor);
}

Bytes EncodePNG(const TzpPixelBuffer& picture, const TzpPNGEncodeSettings& settings, const TzpPNGTexts& texts,
                TzpZlibCompressor& compressor) {
    CheckPicture(picture);
    Bytes out;
    TzpPNGChunkWriter chunks(out);
    chunks.WriteSignature();
    WriteHeader(chunks, picture, settings.ColorType);
    WritePixelDimensions(chunks, settings.PixelDimensions);
    WriteTransparency(chunks, settings.Transparency, settings.ColorType);
    WriteImageData(chunks, picture, settings, compressor);
    WriteText(chunks, "Title", texts.Title, compressor);
    WriteText(chunks, "Author", texts.Author, compressor);
    WriteText(chunks, "Software", texts.Creator, compressor);
    WriteText(chunks, "Copyright", texts.Copyright, compressor);
    WriteText(chunks, "Description", texts.Subject, compressor);
    WriteText(chunks, "Comment", texts.Keywords, compressor);
    chunks.WriteChunk("IEND", {});
    return out;
}

}  // namespace tolvane
