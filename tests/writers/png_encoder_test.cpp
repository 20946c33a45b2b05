// The PNG encoder: the CRC and chunk layer, IDAT splitting, the chunk order
// and bytes of the settings that change them, the samples of every colour
// type and pixel layout, the text chunks and their code page, and agreement
// with independent decoders (zlib, the drawing surface's PNG reader, pngcheck).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"
#include "writers/zpPNGChunks.h"
#include "writers/zpPNGEncoder.h"

namespace tolvane {
namespace {

// Type holds the four type letters; Data holds the payload without the length and the CRC.
struct Chunk {
    std::string Type;
    Bytes Data;
};

// Most significant byte first: bytes 00 00 03 30 give 816.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Splits a file into chunks; checks the signature, the lengths and every CRC
// with zlib's own CRC-32.
std::vector<Chunk> ParseChunks(const Bytes& file) {
    // The fixed eight bytes every PNG starts with.
    static const Bytes kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<Chunk> chunks;
    if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    std::size_t pos = 8;
    while (pos < file.size()) {
        // Every chunk needs at least 12 bytes: 4 for the length, 4 for the type and 4 for the CRC.
        if (file.size() - pos < 12) {
            ADD_FAILURE() << "truncated chunk at " << pos;
            break;
        }
        const std::uint32_t length = BigEndian32(&file[pos]);
        // The check above guarantees the subtraction cannot underflow. Comparing what is left with
        // the length, instead of adding the length to pos, cannot overflow.
        if (file.size() - pos - 12 < length) {
            ADD_FAILURE() << "chunk length past the end at " << pos;
            break;
        }
        Chunk chunk;
        chunk.Type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        chunk.Data.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                          file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
        // The CRC covers the type and the data but not the length, so it reads length + 4 bytes
        // starting at the type.
        const uLong crc = crc32(0, &file[pos + 4], static_cast<uInt>(length + 4));
        // A wrong CRC is recorded as a failure, but parsing goes on, so later chunks are still
        // checked.
        EXPECT_EQ(BigEndian32(&file[pos + 8 + length]), crc) << "CRC of " << chunk.Type;
        chunks.push_back(std::move(chunk));
        pos += 12 + length;
    }
    return chunks;
}

std::vector<std::string> Types(const std::vector<Chunk>& chunks) {
    std::vector<std::string> types;
    for (const Chunk& c : chunks) types.push_back(c.Type);
    return types;
}

// The chunk types with runs of IDAT folded into one entry.
std::vector<std::string> Layout(const std::vector<Chunk>& chunks) {
    std::vector<std::string> types;
    for (const Chunk& c : chunks)
        if (types.empty() || c.Type != "IDAT" || types.back() != "IDAT") types.push_back(c.Type);
    return types;
}

// Returns the first chunk of that type. The pointer refers into the caller's vector and is valid
// only while that vector is alive.
const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& c : chunks)
        if (c.Type == type) return &c;
    return nullptr;
}

// Inflates through a 64 KiB buffer, appending what each round produced (buffer size minus
// avail_out). The loop runs while inflate reports progress and ends at the stream's end or at an
// error. If the input runs out before the end, the final status differs from Z_STREAM_END and the
// check fails.
Bytes Inflate(const Bytes& data) {
    z_stream zs{};
    EXPECT_EQ(inflateInit(&zs), Z_OK);
    Bytes out;
    std::array<std::uint8_t, 65536> buffer{};
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    do {
        zs.next_out = buffer.data();
        zs.avail_out = buffer.size();
        status = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - zs.avail_out));
    } while (status == Z_OK);
    EXPECT_EQ(status, Z_STREAM_END) << "incomplete zlib stream";
    // Any bytes left after the stream's end would be data the decoder ignores, so they are
    // reported.
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the zlib stream";
    inflateEnd(&zs);
    return out;
}

// IDAT payloads are joined in file order because one zlib stream runs across chunk boundaries and
// can only be inflated whole.
Bytes ImageData(const std::vector<Chunk>& chunks) {
    Bytes all;
    for (const Chunk& c : chunks)
        if (c.Type == "IDAT") all.insert(all.end(), c.Data.begin(), c.Data.end());
    return all;
}

// A picture owned by the test; pixels given as (r, g, b) per position.
struct Picture {
    Bytes Storage;
    TzpPixelBuffer Buffer;
};

using PixelFn = std::function<std::array<std::uint8_t, 3>(int x, int y)>;

Picture MakePicture(int width, int height, TzpPixelLayout layout, const PixelFn& pixel, int padding = 0,
                    bool bottomUp = false) {
    // Three bytes per pixel for RGB24 and four for RGB32; the padding is added at the end of each
    // row.
    const int bpp = layout == TzpPixelLayout::plRGB24 ? 3 : 4;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * bpp + padding;
    Picture p;
    // Every byte starts as 0xEE, so padding that reached the output would show up as wrong
    // samples.
    p.Storage.assign(static_cast<std::size_t>(stride) * height, 0xEE);  // padding bytes must not leak
    for (int y = 0; y < height; ++y) {
        // For bottom-up pictures, logical row y is stored at height − 1 − y.
        const int storedRow = bottomUp ? height - 1 - y : y;
        std::uint8_t* row = p.Storage.data() + storedRow * stride;
        for (int x = 0; x < width; ++x) {
            const auto [r, g, b] = pixel(x, y);
            std::uint8_t* px = row + x * bpp;
            if (layout == TzpPixelLayout::plRGB24) {
                // RGB24 keeps r, g, b in memory order.
                px[0] = r, px[1] = g, px[2] = b;
            } else {
                // RGB32 stores the word in host byte order with 0x5A in the top byte. The samples
                // test expects its own alpha value rather than 0x5A, so this byte must not be
                // taken as alpha.
                const std::uint32_t word = 0x5A000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
                std::memcpy(px, &word, 4);
            }
        }
    }
    p.Buffer.Width = width;
    p.Buffer.Height = height;
    p.Buffer.Layout = layout;
    // With a negative stride, Rows points at the last stored row, so Rows + y × Stride reaches
    // logical row y. For height 5 and stride 24, Rows is base + 96 and row 1 is at base + 72.
    p.Buffer.Stride = bottomUp ? -stride : stride;
    p.Buffer.Rows = p.Storage.data() + (bottomUp ? (height - 1) * stride : 0);
    return p;
}

std::array<std::uint8_t, 3> White(int, int) { return {255, 255, 255}; }

// Colourful, with every channel different and sums that do not divide by 3.
std::array<std::uint8_t, 3> Varied(int x, int y) {
    return {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 71 + 1),
            static_cast<std::uint8_t>(x * y * 13 + 2)};
}

// With default settings and no texts.
Bytes Encode(const Picture& p, const TzpPNGEncodeSettings& settings = {}, const TzpPNGTexts& texts = {}) {
    return EncodePNG(p.Buffer, settings, texts);
}

Bytes Hex(std::string_view digits) {
    const std::string raw = HexToBytes(digits);
    return {raw.begin(), raw.end()};
}

// --- CRC and chunk layer -----------------------------------------------------

TEST(PNGChunks, CRC32MatchesTheStandardCheckValueAndZlib) {
    const std::string check = "123456789";
    // 0xCBF43926 is the published CRC-32 check value for "123456789".
    EXPECT_EQ(CRC32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
    Bytes data(5000);
    // 5000 bytes of a non-repeating pattern, compared against zlib's crc32.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    EXPECT_EQ(CRC32(data), crc32(0, data.data(), static_cast<uInt>(data.size())));
    // Fed in two parts it is the same.
    const std::span<const std::uint8_t> all(data);
    // UpdateCRC32 carries the running state without the final inversion, so starting from
    // kCRC32Initial and XORing with 0xFFFFFFFF at the end must equal the one-shot CRC, whatever
    // the split point.
    EXPECT_EQ(UpdateCRC32(UpdateCRC32(kCRC32Initial, all.first(1234)), all.subspan(1234)) ^ 0xFFFFFFFFu,
              CRC32(data));
}

TEST(PNGChunks, SignatureAndEndChunkBytes) {
    Bytes out;
    TzpPNGChunkWriter writer(out);
    writer.WriteSignature();
    writer.WriteChunk("IEND", {});
    // The signature, then the end chunk: a zero length, its type and the CRC of the type alone.
    EXPECT_EQ(out, Hex("89504E470D0A1A0A 00000000 49454E44 AE426082"));
}

TEST(PNGChunks, ChunkTypeMustBeFourLetters) {
    Bytes out;
    TzpPNGChunkWriter writer(out);
    // Types with the wrong length or with a non-letter are rejected, and a rejected call leaves
    // the output untouched.
    for (const char* type : {"IDA", "IDATA", "ID1T", ""}) EXPECT_THROW(writer.WriteChunk(type, {}), Exception) << type;
    EXPECT_TRUE(out.empty());
}

TEST(PNGChunks, IDATSplitting) {
    struct Case {
        std::size_t Size;
        std::vector<std::size_t> Chunks;
    };
    // Chunks hold at most 10240 bytes. An exact multiple is followed by an empty IDAT, and an
    // empty payload still yields one empty IDAT. For example, 25000 = 2 × 10240 + 4520.
    const Case cases[] = {
        {0, {0}},
        {1, {1}},
        {10239, {10239}},
        {10240, {10240, 0}},
        {10241, {10240, 1}},
        {20480, {10240, 10240, 0}},
        {25000, {10240, 10240, 4520}},
    };
    for (const Case& c : cases) {
        Bytes payload(c.Size);
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i % 251);
        for (const bool piecewise : {false, true}) {
            Bytes out;
            TzpPNGChunkWriter chunks(out);
            chunks.WriteSignature();
            if (piecewise) {
                // Uneven pieces, as the compressor hands them over.
                TzpIDATWriter idat(chunks);
                std::span<const std::uint8_t> rest(payload);
                // The steps are 1, 10, 37, 118, 361, 1090 and so on, so the pieces cross the 10240
                // boundaries at uneven points.
                for (std::size_t step = 1; !rest.empty(); step = step * 3 + 7) {
                    const std::size_t n = std::min(step, rest.size());
                    idat.Write(rest.first(n));
                    rest = rest.subspan(n);
                }
                // Finish flushes whatever is held. An empty payload still gets its one empty chunk
                // here.
                idat.Finish();
            } else {
                WriteIDATChunks(chunks, payload);
            }
            const std::vector<Chunk> parsed = ParseChunks(out);
            std::vector<std::size_t> sizes;
            for (const Chunk& chunk : parsed) {
                EXPECT_EQ(chunk.Type, "IDAT");
                sizes.push_back(chunk.Data.size());
            }
            EXPECT_EQ(sizes, c.Chunks) << "payload " << c.Size << (piecewise ? " piecewise" : "");
            // The joined chunk data must equal the payload, so no bytes are lost or reordered in
            // either path.
            EXPECT_EQ(ImageData(parsed), payload) << "payload " << c.Size;
        }
    }
}

// --- Chunk order and header bytes --------------------------------------------

TEST(PNGEncoder, DefaultPageLayout) {
    const Picture page = MakePicture(816, 1056, TzpPixelLayout::plRGB32, White);
    const std::vector<Chunk> chunks = ParseChunks(Encode(page));
    // Six zTXt chunks appear even though no texts are given, and they come after the image data.
    EXPECT_EQ(Layout(chunks), (std::vector<std::string>{"IHDR", "IDAT", "zTXt", "zTXt", "zTXt", "zTXt", "zTXt",
                                                        "zTXt", "IEND"}));
    ASSERT_FALSE(chunks.empty());
    // Width 0x330 = 816 and height 0x420 = 1056, then bit depth 8, colour type 2 (RGB), and zero
    // compression, filter and interlace.
    EXPECT_EQ(chunks.front().Data, Hex("00000330 00000420 08 02 00 00 00"));
    EXPECT_EQ(Find(chunks, "tRNS"), nullptr) << "white must not be transparent unless asked";
    EXPECT_EQ(Find(chunks, "pHYs"), nullptr);
    EXPECT_TRUE(chunks.back().Data.empty());

    // One zlib stream at level 9 (header 78 DA): every row is filter 0 and white.
    const Bytes idat = ImageData(chunks);
    ASSERT_GE(idat.size(), 2u);
    EXPECT_EQ(idat[0], 0x78);
    EXPECT_EQ(idat[1], 0xDA);
    const Bytes raw = Inflate(idat);
    // Each row is one filter byte plus 816 × 3 samples: 2449 bytes, and 2449 × 1056 = 2586144 in
    // all.
    ASSERT_EQ(raw.size(), 1056u * (1 + 816 * 3));
    for (std::size_t row = 0; row < 1056; ++row) {
        const std::size_t start = row * (1 + 816 * 3);
        ASSERT_EQ(raw[start], 0) << "filter byte of row " << row;
        ASSERT_TRUE(std::all_of(raw.begin() + static_cast<std::ptrdiff_t>(start + 1),
                                raw.begin() + static_cast<std::ptrdiff_t>(start + 1 + 816 * 3),
                                [](std::uint8_t b) { return b == 0xFF; }))
            << "row " << row;
    }
}

TEST(PNGEncoder, HeaderAndAncillaryChunksPerSettings) {
    struct Case {
        const char* Name;
        TzpPNGColorType Type;
        bool Transparent;
        TColorRef TransColor;
        bool Physical;
        TzpPNGUnitSpecifier Unit;
        std::vector<std::string> Before;  // chunks ahead of the first IDAT
        const char* ColorCode;
        const char* TRNS;  // expected tRNS data, if any
        const char* PHYS;  // expected pHYs data, if any
    };
    // tRNS for RGB holds three 16-bit samples in R, G, B order. The colour keeps red in its low
    // byte, so RGBColor(0x12, 0x34, 0x56) gives 0012 0034 0056. Grey uses the truncated mean, (30
    // + 60 + 92) / 3 = 60 = 0x3C. Types that carry alpha get no tRNS. pHYs holds 1000 (0x3E8) for
    // each axis and then a unit byte: 1 for metre, 0 for none. When both are present, pHYs comes
    // before tRNS.
    const Case cases[] = {
        {"rgb white", TzpPNGColorType::ctRGB, true, 0xFFFFFF, false, TzpPNGUnitSpecifier::usNone, {"IHDR", "tRNS"},
         "02", "00FF00FF00FF", nullptr},
        {"rgb red low byte", TzpPNGColorType::ctRGB, true, RGBColor(0x12, 0x34, 0x56), false,
         TzpPNGUnitSpecifier::usNone, {"IHDR", "tRNS"}, "02", "001200340056", nullptr},
        {"gray mean", TzpPNGColorType::ctGrayscale, true, RGBColor(30, 60, 92), false, TzpPNGUnitSpecifier::usNone,
         {"IHDR", "tRNS"}, "00", "003C", nullptr},
        {"rgba has alpha", TzpPNGColorType::ctRGBA, true, 0xFFFFFF, false, TzpPNGUnitSpecifier::usNone, {"IHDR"},
         "06", nullptr, nullptr},
        {"gray alpha has alpha", TzpPNGColorType::ctGrayAlpha, true, 0xFFFFFF, false, TzpPNGUnitSpecifier::usNone,
         {"IHDR"}, "04", nullptr, nullptr},
        {"meter", TzpPNGColorType::ctRGB, false, 0xFFFFFF, true, TzpPNGUnitSpecifier::usMeter, {"IHDR", "pHYs"},
         "02", nullptr, "000003E8000003E801"},
        {"no unit", TzpPNGColorType::ctGrayscale, false, 0xFFFFFF, true, TzpPNGUnitSpecifier::usNone,
         {"IHDR", "pHYs"}, "00", nullptr, "000003E8000003E800"},
        {"both", TzpPNGColorType::ctRGB, true, 0xFFFFFF, true, TzpPNGUnitSpecifier::usMeter,
         {"IHDR", "pHYs", "tRNS"}, "02", "00FF00FF00FF", "000003E8000003E801"},
    };
    const Picture picture = MakePicture(3, 2, TzpPixelLayout::plRGB24, Varied);
    for (const Case& c : cases) {
        TzpPNGEncodeSettings settings;
        settings.ColorType = c.Type;
        settings.Transparency.Enabled = c.Transparent;
        settings.Transparency.TransColor = c.TransColor;
        settings.PixelDimensions.Enabled = c.Physical;
        settings.PixelDimensions.XPixelsPerUnit = 1000;
        settings.PixelDimensions.YPixelsPerUnit = 1000;
        settings.PixelDimensions.UnitSpecifier = c.Unit;
        const std::vector<Chunk> chunks = ParseChunks(Encode(picture, settings));
        const std::vector<std::string> types = Types(chunks);
        const auto firstIdat = std::find(types.begin(), types.end(), "IDAT");
        EXPECT_EQ(std::vector<std::string>(types.begin(), firstIdat), c.Before) << c.Name;
        ASSERT_FALSE(chunks.empty());
        // IHDR for a 3 × 2 picture: depth 8, the case's colour type, then three zero bytes.
        EXPECT_EQ(chunks[0].Data, Hex(std::string("00000003 00000002 08") + c.ColorCode + "000000")) << c.Name;
        const Chunk* trns = Find(chunks, "tRNS");
        // Cases that expect no tRNS or pHYs are covered by Before, which lists every chunk ahead
        // of the first IDAT.
        if (c.TRNS) {
            ASSERT_NE(trns, nullptr) << c.Name;
            EXPECT_EQ(trns->Data, Hex(c.TRNS)) << c.Name;
        }
        const Chunk* phys = Find(chunks, "pHYs");
        if (c.PHYS) {
            ASSERT_NE(phys, nullptr) << c.Name;
            EXPECT_EQ(phys->Data, Hex(c.PHYS)) << c.Name;
        }
    }
}

// --- Samples -----------------------------------------------------------------

TEST(PNGEncoder, SamplesOfEveryColorTypeAndLayout) {
    struct Case {
        const char* Name;
        TzpPNGColorType Type;
        std::size_t Samples;
    };
    const Case cases[] = {
        {"gray", TzpPNGColorType::ctGrayscale, 1},
        {"rgb", TzpPNGColorType::ctRGB, 3},
        {"rgba", TzpPNGColorType::ctRGBA, 4},
        {"gray alpha", TzpPNGColorType::ctGrayAlpha, 2},
    };
    struct Shape {
        TzpPixelLayout Layout;
        int Padding;
        bool BottomUp;
    };
    // Both layouts, each with and without row padding and bottom-up storage. The encoded samples
    // must be identical for all of them.
    const Shape shapes[] = {
        {TzpPixelLayout::plRGB24, 0, false},
        {TzpPixelLayout::plRGB24, 3, true},
        {TzpPixelLayout::plRGB32, 0, false},
        {TzpPixelLayout::plRGB32, 8, true},
    };
    constexpr int kWidth = 7, kHeight = 5;
    for (const Case& c : cases) {
        for (const Shape& shape : shapes) {
            const Picture picture = MakePicture(kWidth, kHeight, shape.Layout, Varied, shape.Padding, shape.BottomUp);
            TzpPNGEncodeSettings settings;
            settings.ColorType = c.Type;
            // A constant alpha for the alpha types. It differs from the 0x5A that RGB32 storage
            // carries, so the stored fourth byte cannot stand in for it.
            settings.Transparency.Alpha = 0x7B;
            Bytes expected;
            for (int y = 0; y < kHeight; ++y) {
                // Each row starts with filter type 0.
                expected.push_back(0);
                for (int x = 0; x < kWidth; ++x) {
                    const auto [r, g, b] = Varied(x, y);
                    // Grey is the truncated mean of the three channels.
                    const auto gray = static_cast<std::uint8_t>((r + g + b) / 3);
                    switch (c.Type) {
                        case TzpPNGColorType::ctGrayscale: expected.insert(expected.end(), {gray}); break;
                        case TzpPNGColorType::ctRGB: expected.insert(expected.end(), {r, g, b}); break;
                        case TzpPNGColorType::ctRGBA: expected.insert(expected.end(), {r, g, b, 0x7B}); break;
                        case TzpPNGColorType::ctGrayAlpha: expected.insert(expected.end(), {gray, 0x7B}); break;
                    }
                }
            }
            // Checks the expected bytes themselves. For RGBA this is 5 × (1 + 7 × 4) = 145.
            ASSERT_EQ(expected.size(), kHeight * (1 + kWidth * c.Samples));
            const Bytes raw = Inflate(ImageData(ParseChunks(Encode(picture, settings))));
            EXPECT_EQ(raw, expected) << c.Name << ", layout " << static_cast<int>(shape.Layout) << ", padding "
                                     << shape.Padding << (shape.BottomUp ? ", bottom-up" : "");
        }
    }
}

TEST(PNGEncoder, DefaultAlphaMakesEveryPixelTransparent) {
    const Picture picture = MakePicture(40, 30, TzpPixelLayout::plRGB32, Varied);
    TzpPNGEncodeSettings settings;
    settings.ColorType = TzpPNGColorType::ctRGBA;
    const Bytes raw = Inflate(ImageData(ParseChunks(Encode(picture, settings))));
    ASSERT_EQ(raw.size(), 30u * (1 + 40 * 4));
    for (std::size_t row = 0; row < 30; ++row)
        for (std::size_t x = 0; x < 40; ++x) ASSERT_EQ(raw[row * 161 + 1 + x * 4 + 3], 0) << x << "," << row;
}

TEST(PNGEncoder, ImageAlphaPercentage) {
    struct Case {
        int Percentage;
        std::uint8_t Stored;
        int ReadBack;
    };
    // Stored is the percentage × 255 / 100, truncated and clamped to 0..255: 1 gives 2, 50 gives
    // 127 and 99 gives 252. Reading back takes stored × 100 / 255, truncated: 2 gives 0, 127 gives
    // 49 and 252 gives 98. So only 0 and 100 come back unchanged.
    const Case cases[] = {{0, 0, 0}, {1, 2, 0}, {50, 127, 49}, {99, 252, 98}, {100, 255, 100}, {150, 255, 100},
                          {-5, 0, 0}};
    for (const Case& c : cases) {
        TzpPNGTransparency t;
        t.SetImageAlpha(c.Percentage);
        EXPECT_EQ(t.Alpha, c.Stored) << c.Percentage;
        EXPECT_EQ(t.ImageAlpha(), c.ReadBack) << c.Percentage;
    }
    const TzpPNGTransparency defaults;
    EXPECT_FALSE(defaults.Enabled);
    EXPECT_EQ(defaults.Alpha, 0);
    EXPECT_EQ(defaults.TransColor, RGBColor(255, 255, 255));
    const TzpPNGPixelDimensions dims;
    EXPECT_FALSE(dims.Enabled);
    EXPECT_EQ(dims.XPixelsPerUnit, 1u);
    EXPECT_EQ(dims.YPixelsPerUnit, 1u);
    EXPECT_EQ(dims.UnitSpecifier, TzpPNGUnitSpecifier::usNone);
}

// --- IDAT split of real output ---------------------------------------------

// Noise does not compress, so its compressed size grows with the width; one
// width gives exactly 10240 bytes, and the file then ends with an empty IDAT.
TEST(PNGEncoder, CompressedSizeOfExactMultipleEndsWithEmptyIDAT) {
    // The value depends only on x and is hashed, so a one-row picture barely compresses.
    auto noise = [](int x, int) {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u;
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        const auto v = static_cast<std::uint8_t>(h >> 8);
        return std::array<std::uint8_t, 3>{v, v, v};
    };
    TzpPNGEncodeSettings settings;
    settings.ColorType = TzpPNGColorType::ctGrayscale;
    int found = 0;
    // Searches for a width whose row (filter byte 0 plus grey samples), compressed at level 9, is
    // exactly kIDATChunkSize. The encoder is expected to produce the same stream.
    for (int width = 10150; width <= 10260 && found == 0; ++width) {
        Bytes raw(1 + static_cast<std::size_t>(width), 0);
        for (int x = 0; x < width; ++x) raw[1 + static_cast<std::size_t>(x)] = noise(x, 0)[0];
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        Bytes packed(size);
        ASSERT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
        if (size == kIDATChunkSize) found = width;
    }
    ASSERT_NE(found, 0) << "no width compresses to exactly 10240 bytes";
    // Equal channels make the truncated grey mean equal to v, so the encoder's samples match the
    // row compressed above.
    const Picture picture = MakePicture(found, 1, TzpPixelLayout::plRGB32, noise);
    std::vector<std::size_t> sizes;
    for (const Chunk& c : ParseChunks(Encode(picture, settings)))
        if (c.Type == "IDAT") sizes.push_back(c.Data.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10240, 0}));
}

TEST(PNGEncoder, LargeOutputIsCutInFullIDATChunks) {
    // Hashed colours barely compress, so the 180200 bytes of raw rows need at least three chunks.
    const Picture picture = MakePicture(300, 200, TzpPixelLayout::plRGB32, [](int x, int y) {
        const std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
                                           static_cast<std::uint8_t>(h >> 16)};
    });
    const std::vector<Chunk> chunks = ParseChunks(Encode(picture));
    std::vector<std::size_t> sizes;
    for (const Chunk& c : chunks)
        if (c.Type == "IDAT") sizes.push_back(c.Data.size());
    ASSERT_GE(sizes.size(), 3u);
    // Every chunk but the last is full. The last one is shorter and holds the remainder.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], kIDATChunkSize) << i;
    EXPECT_LT(sizes.back(), kIDATChunkSize);
    EXPECT_EQ(Inflate(ImageData(chunks)).size(), 200u * (1 + 300 * 3));
}

// --- Text chunks -------------------------------------------------------------

TEST(PNGEncoder, TextChunksInOrderWithAnsiText) {
    TzpPNGTexts texts;
    // In code page 1252, é becomes 0xE9, € becomes 0x80 and the en dash becomes 0x96.
    texts.Title = u"Caf\u00E9 \u20AC5 \u2013 r\u00E9sum\u00E9";
    // Characters outside the code page become '?'. The emoji is a surrogate pair and yields one
    // '?'.
    texts.Author = u"\u4E2D\u6587 and \U0001F600!";
    texts.Creator = u"Tolvane";
    texts.Copyright = PNGCopyrightNotice(2026);
    // An empty Subject still produces a Description chunk with empty text.
    texts.Subject = u"";
    // Ÿ maps to 0x9F and the undefined U+0081 to 0x81. U+0080 becomes '?' because byte 0x80 stands
    // for €.
    texts.Keywords = u"\u0178\u0081\u0080";
    const Picture picture = MakePicture(2, 2, TzpPixelLayout::plRGB24, Varied);
    const std::vector<Chunk> chunks = ParseChunks(Encode(picture, {}, texts));

    // Fixed order and keywords: Creator is written as Software, Subject as Description and
    // Keywords as Comment.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Title", "Caf\xE9 \x80" "5 \x96 r\xE9sum\xE9"},
        {"Author", "?? and ?!"},
        {"Software", "Tolvane"},
        {"Copyright", "Copyright \xA9 2026 the Tolvane developers"},
        {"Description", ""},
        {"Comment", "\x9F\x81?"},
    };
    std::vector<const Chunk*> texts_found;
    for (const Chunk& c : chunks)
        if (c.Type == "zTXt") texts_found.push_back(&c);
    ASSERT_EQ(texts_found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Bytes& data = texts_found[i]->Data;
        const std::string& keyword = expected[i].first;
        // The data holds the keyword, a NUL, the compression method byte and the zlib stream, so
        // it must be longer than the keyword plus the two bytes of zlib header.
        ASSERT_GT(data.size(), keyword.size() + 4) << keyword;
        EXPECT_EQ(std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keyword.size())), keyword);
        EXPECT_EQ(data[keyword.size()], 0) << keyword;
        EXPECT_EQ(data[keyword.size() + 1], 0) << keyword << ": compression method";
        const Bytes stream(data.begin() + static_cast<std::ptrdiff_t>(keyword.size() + 2), data.end());
        EXPECT_EQ(stream[0], 0x78) << keyword;
        EXPECT_EQ(stream[1], 0xDA) << keyword << ": level 9";
        const Bytes text = Inflate(stream);
        EXPECT_EQ(std::string(text.begin(), text.end()), expected[i].second) << keyword;
    }
    EXPECT_EQ(chunks.back().Type, "IEND");
}

TEST(PNGEncoder, WideToAnsiMapping) {
    struct Case {
        std::u16string Wide;
        std::string Ansi;
    };
    // Code points A0 to FF keep their byte value. The characters the code page places at 80 to 9F
    // map there, and its five undefined bytes round-trip. Anything else becomes '?'. The explicit
    // constructor keeps the leading NUL, which a plain literal would cut off.
    const Case cases[] = {
        {u"plain ASCII ~\t", "plain ASCII ~\t"},
        {u"\u00A0\u00FF\u00C4", "\xA0\xFF\xC4"},
        {u"\u20AC\u201A\u0192\u2122\u017E\u0178", "\x80\x82\x83\x99\x9E\x9F"},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // undefined bytes round-trip
        {u"\u0080\u0085\u0100\u03A9", "????"},
        {u"a\U0001F600b", "a?b"},          // a surrogate pair is one character
        {u"\xD800x\xDC00", "?x?"},         // lone halves
        {std::u16string(1, u'\0') + u"z", std::string(1, '\0') + "z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToAnsi(c.Wide), c.Ansi);
        // A '?' loses the original character, so the reverse mapping is checked only where none
        // appears.
        if (c.Ansi.find('?') == std::string::npos) {
            EXPECT_EQ(AnsiToWide(c.Ansi), c.Wide);
        }
    }
}

// --- Errors ------------------------------------------------------------------

TEST(PNGEncoder, RejectsEmptyOrInconsistentPictures) {
    const Picture good = MakePicture(4, 3, TzpPixelLayout::plRGB32, White);
    std::vector<std::pair<const char*, TzpPixelBuffer>> bad;
    TzpPixelBuffer b = good.Buffer;
    b.Width = 0;
    bad.emplace_back("zero width", b);
    b = good.Buffer;
    b.Height = -1;
    bad.emplace_back("negative height", b);
    b = good.Buffer;
    b.Rows = nullptr;
    bad.emplace_back("no rows", b);
    b = good.Buffer;
    // A 4-pixel RGB32 row needs 16 bytes, so a stride of 15 is too short, whichever its sign.
    b.Stride = 15;
    bad.emplace_back("short stride", b);
    b = good.Buffer;
    b.Stride = -15;
    bad.emplace_back("short negative stride", b);
    for (const auto& [name, buffer] : bad) EXPECT_THROW(EncodePNG(buffer, {}, {}), Exception) << name;
    // The unmodified buffer must encode, which shows that each rejection comes from the one
    // changed field.
    EXPECT_NO_THROW(EncodePNG(good.Buffer, {}, {}));
}

// --- Independent decoders ----------------------------------------------------

TEST(PNGEncoder, ImageReaderDecodesOurFiles) {
    constexpr int kWidth = 33, kHeight = 17;
    // RGB32 with 4 bytes of row padding, decoded by Qt's PNG reader.
    const Picture picture = MakePicture(kWidth, kHeight, TzpPixelLayout::plRGB32, Varied, 4);
    struct Case {
        TzpPNGColorType Type;
        std::uint8_t Alpha;
    };
    for (const Case c : {Case{TzpPNGColorType::ctRGB, 0}, Case{TzpPNGColorType::ctGrayscale, 0},
                         Case{TzpPNGColorType::ctRGBA, 255}, Case{TzpPNGColorType::ctRGBA, 0x40},
                         Case{TzpPNGColorType::ctGrayAlpha, 0x90}}) {
        TzpPNGEncodeSettings settings;
        settings.ColorType = c.Type;
        settings.Transparency.Alpha = c.Alpha;
        const Bytes file = Encode(picture, settings);
        QImage image;
        ASSERT_TRUE(image.loadFromData(file.data(), static_cast<int>(file.size()), "PNG"))
            << "colour type " << static_cast<int>(c.Type);
        ASSERT_EQ(image.width(), kWidth);
        ASSERT_EQ(image.height(), kHeight);
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        const bool gray = c.Type == TzpPNGColorType::ctGrayscale || c.Type == TzpPNGColorType::ctGrayAlpha;
        const bool alpha = c.Type == TzpPNGColorType::ctRGBA || c.Type == TzpPNGColorType::ctGrayAlpha;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto [r, g, b] = Varied(x, y);
                const int mean = (r + g + b) / 3;
                const QRgb px = argb.pixel(x, y);
                // Alpha types must carry the set alpha; the others decode as opaque.
                ASSERT_EQ(qAlpha(px), alpha ? c.Alpha : 255) << x << "," << y;
                // Grey types compare against the truncated mean of Varied's channels.
                ASSERT_EQ(qRed(px), gray ? mean : r) << x << "," << y;
                ASSERT_EQ(qGreen(px), gray ? mean : g) << x << "," << y;
                ASSERT_EQ(qBlue(px), gray ? mean : b) << x << "," << y;
            }
        }
    }
}

TEST(PNGEncoder, ImageReaderHonoursTheTransparentColour) {
    // Alternating black and white. The default transparent colour is white, so enabling
    // transparency should clear only the odd columns.
    const Picture picture = MakePicture(4, 1, TzpPixelLayout::plRGB24, [](int x, int) {
        return x % 2 ? std::array<std::uint8_t, 3>{255, 255, 255} : std::array<std::uint8_t, 3>{0, 0, 0};
    });
    TzpPNGEncodeSettings settings;
    settings.Transparency.Enabled = true;
    const Bytes file = Encode(picture, settings);
    QImage image;
    ASSERT_TRUE(image.loadFromData(file.data(), static_cast<int>(file.size()), "PNG"));
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(qAlpha(argb.pixel(x, 0)), x % 2 ? 0 : 255) << x;
}

TEST(PNGEncoder, PngcheckAcceptsOurFiles) {
    // Skipped where pngcheck is not installed.
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "pngcheck is not installed";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tolvane_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Picture picture = MakePicture(61, 47, TzpPixelLayout::plRGB32, Varied);
    TzpPNGTexts texts;
    texts.Title = u"A title \u00E9 \u20AC \u2013 \u4E2D";
    texts.Copyright = PNGCopyrightNotice(2026);
    int index = 0;
    // Four colour types, each with and without tRNS and pHYs, give eight files. 3780 pixels per
    // metre is about 96 per inch.
    for (const TzpPNGColorType type : {TzpPNGColorType::ctGrayscale, TzpPNGColorType::ctRGB,
                                       TzpPNGColorType::ctRGBA, TzpPNGColorType::ctGrayAlpha}) {
        for (const bool extras : {false, true}) {
            TzpPNGEncodeSettings settings;
            settings.ColorType = type;
            settings.Transparency.Enabled = extras;
            settings.Transparency.Alpha = 200;
            settings.PixelDimensions.Enabled = extras;
            settings.PixelDimensions.XPixelsPerUnit = 3780;
            settings.PixelDimensions.YPixelsPerUnit = 3780;
            settings.PixelDimensions.UnitSpecifier = TzpPNGUnitSpecifier::usMeter;
            const Bytes file = Encode(picture, settings, texts);
            const std::filesystem::path path = dir / ("page" + std::to_string(index++) + ".png");
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                        static_cast<std::streamsize>(file.size()));
            const std::string command = "pngcheck -q '" + path.string() + "' >/dev/null 2>&1";
            // std::system returns 0 only when pngcheck exits successfully.
            EXPECT_EQ(std::system(command.c_str()), 0)
                << "pngcheck rejects colour type " << static_cast<int>(type) << (extras ? " with tRNS/pHYs" : "");
        }
    }
    // The loop uses only EXPECT checks, so this removal runs once the files have been written.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tolvane
