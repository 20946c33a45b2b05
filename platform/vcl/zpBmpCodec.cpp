/*
 * Reads BMP files and packed device-independent bitmaps into QImages, and writes such bitmaps back
 * out as BMP files. DecodeBmp checks the 14-byte file header and turns its bits offset into one
 * relative to the bitmap header, then hands the rest to Decode. Decode parses the header with
 * ReadHeader, gathers the masks and palette, and refuses sizes the data cannot back. It then
 * unpacks each stored row, or the run-length stream through DecodeRle, into 32-bit pixels.
 * ImageToDib flattens a QImage into bottom-up rows of 1, 24 or 32 bits, and EncodeBmp puts a file
 * header and a 40-byte info header in front of them.
 */
#include "platform/vcl/zpBmpCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tolvane {

namespace {

// Values of the header's compression field; Decode accepts only these, and any other value gives a
// null image.
enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// Pictures up to this many pixels are read from data of any size.
constexpr std::int64_t kSmallPicture = std::int64_t{1} << 22;

// Little-endian readers. The caller keeps at+1 (at+3 for U32) inside the span: ReadHeader checks
// for 12 bytes, and for HeaderSize bytes, before it reads the fields that lie there.
std::uint32_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) { return U16(d, at) | (U16(d, at + 2) << 16); }

// Width and Height are 64-bit so that negating a stored height of -2147483648 cannot overflow.
// Compression stays BI_RGB for core headers, which have no such field.
struct TDibHeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0;  // negative: top-down
    std::uint32_t BitCount = 0;
    std::uint32_t Compression = BI_RGB;
    std::uint32_t ColorsUsed = 0;
    std::uint32_t HeaderSize = 0;
    std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool HasMasks = false;
    bool Core = false;
};

// Two layouts are read: the 12-byte core header, with a 16-bit unsigned width and a signed height,
// and info headers of at least 40 bytes. Masks come from the header itself only when it is 52
// bytes or more, and the alpha mask only at 56.
bool ReadHeader(std::span<const std::uint8_t> d, TDibHeader& h) {
    if (d.size() < 12) return false;
    h.HeaderSize = U32(d, 0);
    if (h.HeaderSize == 12) {
        h.Core = true;
        h.Width = U16(d, 4);
        h.Height = static_cast<std::int16_t>(U16(d, 6));
        h.BitCount = U16(d, 10);
        return true;
    }
    // Sizes between 13 and 39, or a header longer than the data, are refused.
    if (h.HeaderSize < 40 || h.HeaderSize > d.size()) return false;
    h.Width = static_cast<std::int32_t>(U32(d, 4));
    h.Height = static_cast<std::int32_t>(U32(d, 8));
    h.BitCount = U16(d, 14);
    h.Compression = U32(d, 16);
    h.ColorsUsed = U32(d, 32);
    if (h.HeaderSize >= 52) {
        for (int i = 0; i < 3; ++i) h.Masks[i] = U32(d, 40 + 4 * i);
        h.HasMasks = true;
    }
    if (h.HeaderSize >= 56) h.Masks[3] = U32(d, 52);
    return true;
}

// Extracts a channel through a bit mask, scaled to 0..255.
std::uint8_t Channel(std::uint32_t value, std::uint32_t mask) {
    // With no mask the channel reads as 0. Example: the 5-bit red mask of 16-bit pixels gives
    // shift 10 and bits 31; v = 16 scales to (16*255 + 15) / 31 = 132, and v = 31 scales to 255.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t bits = mask >> shift;
    const std::uint32_t v = (value & mask) >> shift;
    // A full 8-bit field needs no scaling.
    if (bits == 0xFF) return static_cast<std::uint8_t>(v);
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + bits / 2) / bits);
}

// Run-length encoded bits into one palette index per pixel (rows bottom-up
// as stored); pixels never written stay index 0.
void DecodeRle(std::span<const std::uint8_t> src, bool four, std::int64_t width, std::int64_t height,
               std::vector<std::uint8_t>& indices) {
    // The caller has already bounded width*height by kMaxBitmapPixels. put drops pixels past the
    // row end or below the last row instead of wrapping them, so runs and deltas that overshoot
    // lose those pixels.
    indices.assign(static_cast<std::size_t>(width * height), 0);
    std::int64_t x = 0, y = 0;
    std::size_t i = 0;
    auto put = [&](std::uint8_t index) {
        if (x < width && y < height) indices[static_cast<std::size_t>(y * width + x)] = index;
        ++x;
    };
    // Each command takes two bytes; decoding stops when fewer remain or when every row is done.
    while (i + 1 < src.size() && y < height) {
        const std::uint8_t count = src[i], value = src[i + 1];
        i += 2;
        if (count > 0) {
            // A 4-bit run alternates the high and low nibble of its one value byte. Example: count
            // 5 with value 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k) put(four ? ((k % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            // A delta whose two offset bytes are missing ends the decoding.
            if (i + 1 >= src.size()) break;
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else {  // absolute run of value pixels, padded to 16 bits
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (i + bytes > src.size()) break;  // cut short: keep what was decoded
            for (int k = 0; k < value; ++k) {
                const std::uint8_t b = src[i + (four ? k / 2 : k)];
                put(four ? ((k % 2 == 0) ? b >> 4 : b & 0x0F) : b);
            }
            // Rounds up to an even count: 3 becomes 4, 4 stays 4.
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
}

// Offsets here count from the start of the bitmap header; bitsOffset 0 means the bits follow the
// masks and palette.
QImage Decode(std::span<const std::uint8_t> d, std::size_t bitsOffset) {
    TDibHeader h;
    if (!ReadHeader(d, h)) return {};
    const std::int64_t width = h.Width;
    // A negative height marks rows stored top-down; only its magnitude is used as the size.
    const std::int64_t height = h.Height < 0 ? -h.Height : h.Height;
    const bool topDown = h.Height < 0;
    // The product is taken in 64 bits, so it cannot wrap even for the largest 32-bit width and
    // height.
    if (width <= 0 || height <= 0 || width * height > kMaxBitmapPixels) return {};
    const std::uint32_t bpp = h.BitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};

    // pos walks past the header, then any separate masks, then the palette, to where the bits
    // begin.
    std::size_t pos = h.HeaderSize;
    std::uint32_t masks[4] = {h.Masks[0], h.Masks[1], h.Masks[2], h.Masks[3]};
    bool useMasks = false;
    // Bit fields apply only to 16 and 32 bits. With a 40-byte header the masks follow it: three,
    // or four when an alpha mask is included.
    if (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) {
        if (bpp != 16 && bpp != 32) return {};
        if (!h.HasMasks) {  // masks follow the 40-byte header
            const int n = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
            if (pos + 4 * n > d.size()) return {};
            for (int i = 0; i < n; ++i) masks[i] = U32(d, pos + 4 * i);
            pos += 4 * n;
        }
        useMasks = true;
    } else if (h.Compression == BI_RLE8) {
        if (bpp != 8) return {};
    } else if (h.Compression == BI_RLE4) {
        if (bpp != 4) return {};
    } else if (h.Compression != BI_RGB) {
        return {};
    }
    // Uncompressed 16-bit pixels use 5 bits per channel and 32-bit ones 8. Neither has an alpha
    // mask, so such files decode as opaque RGB32.
    if (!useMasks) {
        if (bpp == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
        } else if (bpp == 32) {
            masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF, masks[3] = 0;
        }
    }

    std::vector<QRgb> palette;
    if (bpp <= 8) {
        // A ColorsUsed of 0 means the full 2^bpp entries, and the count is capped at 256. Core
        // headers store 3-byte entries and info headers 4.
        std::size_t entries = h.ColorsUsed != 0 ? h.ColorsUsed : (std::size_t{1} << bpp);
        entries = std::min<std::size_t>(entries, 256);
        const std::size_t entrySize = h.Core ? 3 : 4;
        // A palette cut short by the data keeps the entries that are there.
        const std::size_t avail = pos < d.size() ? (d.size() - pos) / entrySize : 0;
        const std::size_t n = std::min(entries, avail);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = pos + i * entrySize;
            // Each entry is stored blue, green, red.
            palette.push_back(qRgb(d[at + 2], d[at + 1], d[at]));
        }
        // pos moves by the declared entry count even when fewer entries were present, so the bits
        // start where the header says they do.
        pos += entries * entrySize;
        // Padding to 2^bpp entries keeps every index a pixel can hold in range. Example: a 4-bit
        // file declaring 3 colours gets 13 more black entries.
        palette.resize(std::size_t{1} << bpp, qRgb(0, 0, 0));
    }
    // An explicit offset overrides the computed position.
    if (bitsOffset != 0) pos = bitsOffset;
    // An offset equal to the data size leaves an empty bits span, which the size check below then
    // judges.
    if (pos > d.size()) return {};
    const std::span<const std::uint8_t> bits = d.subspan(pos);

    // A picture far larger than its data could describe is refused before
    // anything is allocated: uncompressed bits must hold a sixteenth of the
    // rows at least, run-length data a 4096th of the pixels per byte.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    const bool runLength = h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
    // Rows are padded to 4 bytes: 3 pixels at 24 bits take 12. Example: 100×1600 at 24 bits needs
    // at least 300*1600/16 = 30000 bytes of bits. Run-length pictures up to 4194304 pixels pass at
    // any size; an 8192×8192 one needs 16384 bytes.
    if (runLength ? width * height > std::max<std::int64_t>(kSmallPicture, static_cast<std::int64_t>(bits.size()) * 4096)
                  : bits.size() < stride * static_cast<std::size_t>(height) / 16)
        return {};

    // An alpha channel is kept only when there is a non-zero alpha mask.
    const bool alpha = masks[3] != 0;
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A null QImage here means the allocation failed.
    if (image.isNull()) return {};
    // The black fill is what rows skipped below keep.
    image.fill(qRgb(0, 0, 0));

    if (h.Compression == BI_RLE8 || h.Compression == BI_RLE4) {
        std::vector<std::uint8_t> indices;
        DecodeRle(bits, h.Compression == BI_RLE4, width, height, indices);
        for (std::int64_t y = 0; y < height; ++y) {
            // Index rows are bottom-up as stored, so they are flipped unless the file is top-down.
            // Pixels DecodeRle never wrote take palette entry 0.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(topDown ? y : height - 1 - y)));
            for (std::int64_t x = 0; x < width; ++x) line[x] = palette[indices[static_cast<std::size_t>(y * width + x)]];
        }
        return image;
    }

    for (std::int64_t row = 0; row < height; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * stride;
        // Only whole rows are read; the first incomplete one stops the loop.
        if (at + stride > bits.size()) break;  // rows missing at the end stay black
        const std::uint8_t* src = bits.data() + at;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(topDown ? row : height - 1 - row)));
        for (std::int64_t x = 0; x < width; ++x) {
            switch (bpp) {
                // The most significant bit comes first: x = 9 reads byte 1 at shift 6.
                case 1: line[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                // The high nibble holds the even pixel.
                case 4: line[x] = palette[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)]; break;
                case 8: line[x] = palette[src[x]]; break;
                case 16: {
                    const std::uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                    line[x] = qRgba(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]),
                                    alpha ? Channel(v, masks[3]) : 255);
                    break;
                }
                // 24-bit pixels are stored blue, green, red.
                case 24: line[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
                // Only 32 bits reach here, because bpp was checked at the start.
                default: {
                    const std::uint32_t v = src[4 * x] | (src[4 * x + 1] << 8) | (src[4 * x + 2] << 16) |
                                            (static_cast<std::uint32_t>(src[4 * x + 3]) << 24);
                    line[x] = qRgba(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]),
                                    alpha ? Channel(v, masks[3]) : 255);
                }
            }
        }
    }
    return image;
}

// Little-endian writers, the counterparts of U16 and U32.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

// Needs the 14-byte file header plus at least a 12-byte core header, with 'BM' at the start.
QImage DecodeBmp(std::span<const std::uint8_t> file) {
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return {};
    // The file header stores the bits offset counted from the start of the file.
    const std::uint32_t offBits = U32(file, 10);
    const std::span<const std::uint8_t> dib = file.subspan(14);
    // A bits offset that points into the headers is ignored (some writers leave it 0).
    std::size_t bitsOffset = 0;
    // Converts the offset so it counts from the bitmap header: 54 in a file with a 40-byte header
    // becomes 40.
    if (offBits >= 14 + 12 && offBits < file.size()) bitsOffset = offBits - 14;
    TDibHeader h;
    // An offset that would land inside the bitmap header is dropped, so Decode computes the
    // position itself. A header that fails to read here also fails inside Decode.
    if (!ReadHeader(dib, h) || (bitsOffset != 0 && bitsOffset < h.HeaderSize)) bitsOffset = 0;
    return Decode(dib, bitsOffset);
}

// Without a file header the offset is taken as given, already counting from the start of data.
QImage DecodePackedDib(std::span<const std::uint8_t> data, std::size_t bitsOffset) { return Decode(data, bitsOffset); }

// Converting first lets every scanline be read as QRgb; ARGB32 is used only for 32 bits, so
// straight (not premultiplied) alpha is written.
TzpDib ImageToDib(const QImage& source, int bitCount) {
    TzpDib dib;
    if (source.isNull()) return dib;
    const QImage image = source.convertToFormat(bitCount == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    dib.Width = image.width();
    dib.Height = image.height();
    // Any bit count other than 1 or 32 becomes 24.
    dib.BitCount = static_cast<std::uint16_t>(bitCount == 1 || bitCount == 32 ? bitCount : 24);
    // Index 0 is black and index 1 white, so a set bit means a white pixel.
    if (dib.BitCount == 1) dib.Palette = {0x000000, 0xFFFFFF};
    const std::size_t stride = dib.Stride();
    // The zero fill means 1-bit rows need only set their white bits, and row padding stays zero.
    dib.Bits.assign(stride * static_cast<std::size_t>(dib.Height), 0);
    for (int y = 0; y < dib.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Rows are stored bottom-up: image row y goes to DIB row Height-1-y.
        std::uint8_t* dst = dib.Bits.data() + static_cast<std::size_t>(dib.Height - 1 - y) * stride;
        for (int x = 0; x < dib.Width; ++x) {
            const QRgb c = line[x];
            switch (dib.BitCount) {
                case 1:
                    // A grey of 128 or more becomes white and 127 black; bit 7 holds pixel 0.
                    if (qGray(c) >= 128) dst[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                    break;
                case 32:
                    dst[4 * x] = static_cast<std::uint8_t>(qBlue(c));
                    dst[4 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
                    dst[4 * x + 2] = static_cast<std::uint8_t>(qRed(c));
                    dst[4 * x + 3] = static_cast<std::uint8_t>(qAlpha(c));
                    break;
                default:
                    dst[3 * x] = static_cast<std::uint8_t>(qBlue(c));
                    dst[3 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
                    dst[3 * x + 2] = static_cast<std::uint8_t>(qRed(c));
            }
        }
    }
    return dib;
}

TzpDib ImageToDib(const TzpRasterImage& image, int bitCount) { return ImageToDib(image.QtImage(), bitCount); }

// offBits counts the file header, info header and palette: a 1-bit DIB with 2 entries gives 14 +
// 40 + 8 = 62.
std::vector<std::uint8_t> EncodeBmp(const TzpDib& dib, int pixelsPerMeterX, int pixelsPerMeterY) {
    const std::size_t paletteBytes = dib.Palette.size() * 4;
    const std::size_t offBits = 14 + 40 + paletteBytes;
    std::vector<std::uint8_t> out;
    out.reserve(offBits + dib.Bits.size());
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(offBits + dib.Bits.size()));
    // These are the two reserved 16-bit fields, both zero.
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(offBits));
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(dib.Width));
    // A positive height marks the rows as bottom-up, the order ImageToDib writes.
    Put32(out, static_cast<std::uint32_t>(dib.Height));
    // The plane count is always 1.
    Put16(out, 1);
    Put16(out, dib.BitCount);
    Put32(out, BI_RGB);
    Put32(out, static_cast<std::uint32_t>(dib.Bits.size()));
    Put32(out, static_cast<std::uint32_t>(pixelsPerMeterX));
    Put32(out, static_cast<std::uint32_t>(pixelsPerMeterY));
    // The used and important colour counts come next; 0 important colours means all of them.
    Put32(out, static_cast<std::uint32_t>(dib.Palette.size()));
    Put32(out, 0);
    // The top byte of each palette entry, the reserved byte, is written as zero.
    for (std::uint32_t c : dib.Palette) Put32(out, c & 0x00FFFFFF);
    out.insert(out.end(), dib.Bits.begin(), dib.Bits.end());
    return out;
}

}  // namespace tolvane
